#include "subtitles/CommonCharacters.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <vector>

namespace caplumina::cjk {

namespace {

// The characters most Chinese dialogue is made of, simplified, and below
// the traditional forms of those that have one (made with ICU's Hans-Hant
// transform once: building a transliterator costs more than a file's parse).
constexpr const char* kFrequentChinese =
    "的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学"
    "对可她里后小么心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面"
    "公同三已老从动两长知民样现分将外但身些与高意进把法此实回二理美点月明其种声全工己话儿者向情部"
    "正名定女问力机给等几很业最间新什打便位因重被走电四第门相次东政海口使教西再平真听世气信北少关"
    "并内加化由却代军产入先山五太水万市眼体别处总才场师书比住员九笑性通目华报立马命张活难神数件安"
    "表原车白应路期叫死常提感金何更反合放做系计或司利受光王果亲界及今京务制解各任至清物台象记边共"
    "风战干接它许八特觉望直服毛林题建南度统色字请交爱让认算论百吃义科怎元社术结六功指思非流每青管"
    "夫连远资队跟带花快条院变联言权往展该领传近留红治决周保达办运武半候七必城父强步完革深区即求品"
    "士转量空甚众技轻程告江语英基派满式李息写呢识极令黄德收脸钱党倒未持取设始版双历越史商千片容研"
    "像找友孩站广改议形委早房音火际则首单据导影失拿网香似斯专石若兵弟谁校读志飞观争究包组造落视济"
    "喜离虽坐集编宝谈府拉黑且随格尽讲布杀微怕母调局根曾准团段终乐切级克精哪官示冷吗吧啊哦嗯谢担朋"
    "晚喂嘿哈妈爸哥姐妹饭喝睡帮忙欢错假等您俩咱别嘛呀哎唉吵闹送接玩停跑坏够该懂忘记抱歉";

constexpr const char* kFrequentChineseTraditional =
    "這來國個說們為時會著過學對後麼沒於還發當無開見經頭從動兩長樣現將與進實點種聲話兒問機給幾業間電"
    "門"
    "東聽氣關並內卻軍產萬體別處總場師書員華報馬張難數車應計親務記邊風戰乾許覺題統請愛讓認論義術結連"
    "遠"
    "資隊帶條變聯權該領傳紅決達辦運強區轉眾輕語滿寫識極黃臉錢黨設雙歷廣議際則單據導網專誰讀飛觀爭組"
    "視"
    "濟離雖編寶談隨盡講殺調團終樂級嗎謝擔餵媽飯幫歡錯倆鬧壞夠";

// Kanji frequent in Japanese dialogue beyond the Chinese list's shared forms.
constexpr const char* kFrequentJapanese =
    "私彼君様達皆何誰今日明昨時間分気思言見聞待行来帰出入食飲話読書買売持使作待会合違本当大丈夫"
    "先生学校友達家族母父兄姉弟妹子供男女人間仕事電話車駅店部屋朝昼夜毎週末早遅好嫌楽悲怒怖心配"
    "元気頑張願申訳結構大変少多全部一緒自分意味理由最初後前上下中外内右左東西南北";

// Hangul syllables frequent in Korean dialogue.
constexpr const char* kFrequentKorean =
    "이다는의에가을를고하지서기사로한도요나어니게아리자그수해거대시있없주내제보우안면들것만라정말까"
    "여알마금잘네예뭐왜너난저진짜괜찮세습합죠데야떻했할줘봐와좋싫미워랑오늘일빨냥신차려엄빠형누언"
    "친구선님람생각간돈집밥물문경찰병원학교회전화어디서요게무슨얘기계속같은저희우리당신건데면서"
    "처음번째들어가나와보세요알겠습니다감사합니다안녕하세요제발그래서그런데근데지금바로거기여기"
    "아무도모르겠어요몰라했잖아요됐어가자먼저잠깐만기다려요어서빨리조심해죽을살려줘도와주세요";

enum Flag : std::uint8_t {
    kGbFirstLevel = 1,
    kBig5Frequent = 2,
    kJisFirstLevel = 4,
    kKsHangul = 8,
    kChineseFrequent = 16,
    kJapaneseFrequent = 32,
    kKoreanFrequent = 64,
};

using Table = std::array<std::uint8_t, 0x10000>;

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

// Marks what `encoding` decodes each two-byte code in the rows `lead` and
// columns `trail` to (codes a table leaves out mark nothing).
// Marks the characters of the two-byte sequences [lead, trail] in the
// ranges, read in `encoding`. The sequences go to the converter in one
// call, each followed by a line feed (one byte in every encoding here), so
// that a sequence the converter rejects cannot take bytes of the next; one
// call costs far less than one per sequence.
void markRange(Table& table, std::uint8_t flag, const char* encoding, int leadFirst, int leadLast,
               int trailFirst, int trailLast, int stopLead = -1, int stopTrail = -1) {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> cnv(ucnv_open(encoding, &err));
    if (U_FAILURE(err))
        return;
    ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err))
        return;
    std::string bytes;
    for (int lead = leadFirst; lead <= leadLast; ++lead)
        for (int trail = trailFirst; trail <= trailLast; ++trail) {
            if (lead == stopLead && trail > stopTrail)
                break;
            bytes += static_cast<char>(lead);
            bytes += static_cast<char>(trail);
            bytes += '\n';
        }
    std::vector<UChar> out(bytes.size() * 2);
    std::vector<int32_t> offsets(out.size());
    UChar* target = out.data();
    const char* source = bytes.data();
    ucnv_toUnicode(cnv.get(), &target, out.data() + out.size(), &source,
                   bytes.data() + bytes.size(), offsets.data(), true, &err);
    if (U_FAILURE(err))
        return;
    const auto units = static_cast<std::size_t>(target - out.data());
    // A sequence counts when it gave exactly one code unit and its second
    // byte gave none (no substitute, no surrogate pair, no byte read alone).
    std::vector<int> producedAt(bytes.size(), 0);
    for (std::size_t i = 0; i < units; ++i)
        if (offsets[i] >= 0)
            ++producedAt[static_cast<std::size_t>(offsets[i])];
    for (std::size_t i = 0; i < units; ++i) {
        const auto at = static_cast<std::size_t>(offsets[i]);
        if (offsets[i] >= 0 && at % 3 == 0 && producedAt[at] == 1 && producedAt[at + 1] == 0 &&
            out[i] != 0xFFFD && out[i] != 0x1A)
            table[out[i]] |= flag;
    }
}

void markList(Table& table, std::uint8_t flag, const icu::UnicodeString& list) {
    for (int32_t i = 0; i < list.length(); ++i)
        if (!U16_IS_SURROGATE(list[i]))
            table[list[i]] |= flag;
}

Table buildTable() {
    Table t{};
    markRange(t, kGbFirstLevel, "gb18030", 0xB0, 0xD7, 0xA1, 0xFE);
    markRange(t, kBig5Frequent, "Big5", 0xA4, 0xC6, 0x40, 0x7E, 0xC6, 0x7E);
    markRange(t, kBig5Frequent, "Big5", 0xA4, 0xC5, 0xA1, 0xFE);
    markRange(t, kJisFirstLevel, "windows-31j", 0x88, 0x98, 0x40, 0xFC, 0x98, 0x72);
    markRange(t, kKsHangul, "windows-949", 0xB0, 0xC8, 0xA1, 0xFE);

    const icu::UnicodeString simplified = icu::UnicodeString::fromUTF8(kFrequentChinese);
    markList(t, kChineseFrequent, simplified);
    markList(t, kChineseFrequent, icu::UnicodeString::fromUTF8(kFrequentChineseTraditional));
    markList(t, kJapaneseFrequent, icu::UnicodeString::fromUTF8(kFrequentJapanese));
    markList(t, kJapaneseFrequent, simplified);
    markList(t, kKoreanFrequent, icu::UnicodeString::fromUTF8(kFrequentKorean));
    return t;
}

std::uint8_t flags(char32_t c) {
    static const Table table = buildTable();
    return c < table.size() ? table[c] : 0;
}

Commonness level(char32_t c, std::uint8_t frequent, std::uint8_t everyday) {
    const std::uint8_t f = flags(c);
    if (f & frequent)
        return Commonness::frequent;
    if (f & everyday)
        return Commonness::everyday;
    return Commonness::rare;
}

} // namespace

Commonness chineseHan(char32_t c) {
    return level(c, kChineseFrequent, kGbFirstLevel | kBig5Frequent);
}

Commonness japaneseKanji(char32_t c) {
    return level(c, kJapaneseFrequent, kJisFirstLevel);
}

Commonness hangulSyllable(char32_t c) {
    return level(c, kKoreanFrequent, kKsHangul);
}

} // namespace caplumina::cjk
