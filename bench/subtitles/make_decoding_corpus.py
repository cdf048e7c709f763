#!/usr/bin/env python3
"""Writes a set of subtitle files for measuring how the decoding reads files
from the wild, beside uchardet and ICU's detector (decoding_accuracy --set).

Short files (one line, two lines, two and three cues) in the code pages of
Romanian, Latvian, Lithuanian, Czech, Turkish, Hebrew and Vietnamese; and
damaged files: UTF-8, GB 18030, Big5 and Shift_JIS with a bad sequence or
two, a cut-off last character, a stray Windows-1252 byte in UTF-8, NUL
padding. The texts are dialogue lines written for the purpose. Each file's
truth goes to manifest.tsv: file, group, language, encoding, then the cue
texts (UTF-8, "\\n" for a line break), a cue that the damage touched marked
with a leading "~" (its text is not compared).

    make_decoding_corpus.py OUTPUT_FOLDER
"""

import os
import random
import sys
import unicodedata

LINES = {
    "ro": """Unde ai fost aseară?
Ți-am spus, am stat acasă.
Mâine plecăm la opt dimineața.
Nu-ți face griji, totul va fi bine.
Mulțumesc foarte mult pentru ajutor.
Chiar nu știu nimic despre asta.
Grăbește-te! Vine poliția.
Mamă, mi-e foame.
Îți amintești ziua în care ne-am cunoscut?
Îmi pare rău că am întârziat.
Și ce dacă? Nu e vina mea.
Haide, ușa e deschisă.
Băiatul ăsta e nebun.
Pâinea e pe masă.
Câți ani ai?
Învăț să conduc.""",
    "lv": """Kur tu biji vakar vakarā?
Es tev teicu, es biju mājās.
Rīt mēs braucam astoņos no rīta.
Neuztraucies, viss būs labi.
Liels paldies par palīdzību.
Es tiešām neko par to nezinu.
Ātrāk! Policija brauc.
Mammu, es esmu izsalcis.
Vai tu atceries dienu, kad mēs satikāmies?
Piedod, ka kavēju.
Tas ir mans brālis.
Kāpēc tu raudi?
Ļoti jauki tevi redzēt.
Šodien ir auksts.
Ņem savu mēteli.
Ģimene ir svarīgāka.""",
    "lt": """Kur buvai vakar vakare?
Sakiau tau, buvau namie.
Rytoj išvykstame aštuntą ryto.
Nesijaudink, viskas bus gerai.
Labai ačiū už pagalbą.
Aš tikrai nieko apie tai nežinau.
Greičiau! Atvažiuoja policija.
Mama, aš alkanas.
Ar prisimeni dieną, kai susipažinome?
Atsiprašau, kad vėluoju.
Čia mano brolis.
Kodėl tu verki?
Džiaugiuosi tave matydamas.
Šiandien šalta.
Užeik į vidų.
Ką tu darai?""",
    "cs": """Kde jsi byl včera večer?
Říkal jsem ti, že jsem byl doma.
Zítra ráno odjíždíme v osm.
Neboj se, všechno bude v pořádku.
Moc děkuji za pomoc.
Opravdu o tom nic nevím.
Pospěš si! Jede policie.
Mami, mám hlad.
Pamatuješ si den, kdy jsme se potkali?
Promiň, že jdu pozdě.
Tohle je můj bratr.
Proč pláčeš?
Ten kůň je rychlý.
Dnes je zima.
Žádný problém.
Šťastnou cestu!""",
    "tr": """Dün gece neredeydin?
Sana söyledim, evdeydim.
Yarın sabah sekizde yola çıkıyoruz.
Merak etme, her şey yoluna girecek.
Yardımın için çok teşekkür ederim.
Bu konuda gerçekten hiçbir şey bilmiyorum.
Acele et! Polis geliyor.
Anne, acıktım.
Tanıştığımız günü hatırlıyor musun?
Geç kaldığım için özür dilerim.
Bu benim kardeşim.
Neden ağlıyorsun?
Işıkları kapat.
İyi geceler.
Kapıyı aç.
Ne istiyorsun?""",
    "he": """איפה היית אתמול בלילה?
אמרתי לך, הייתי בבית.
מחר בבוקר אנחנו יוצאים בשמונה.
אל תדאג, הכול יהיה בסדר.
תודה רבה על העזרה.
אני באמת לא יודע על זה כלום.
מהר! המשטרה מגיעה.
אמא, אני רעב.
אתה זוכר את היום שבו נפגשנו?
סליחה שאיחרתי.
זה אחי.
למה אתה בוכה?
לילה טוב.
בוא הנה.
מה אתה רוצה?
שלום, מה שלומך?""",
    "vi": """Tối qua anh đã ở đâu?
Em đã nói rồi, em ở nhà.
Sáng mai chúng ta đi lúc tám giờ.
Đừng lo, mọi chuyện sẽ ổn thôi.
Cảm ơn anh rất nhiều vì đã giúp đỡ.
Tôi thật sự không biết gì về chuyện đó.
Nhanh lên! Cảnh sát đến rồi.
Mẹ ơi, con đói.
Anh có nhớ ngày chúng ta gặp nhau không?
Xin lỗi, tôi đến muộn.
Đây là em trai tôi.
Tại sao em khóc?
Chúc ngủ ngon.
Lại đây.
Anh muốn gì?
Trời hôm nay lạnh quá.""",
    "zh-hans": """你昨晚去哪儿了？
我告诉过你，我在家。
我们明天早上八点出发。
别担心，一切都会好起来的。
非常感谢你的帮助。
我真的对此一无所知。
快点！警察来了。
妈妈，我饿了。
你还记得我们相遇的那一天吗？
对不起，我迟到了。
这是我的哥哥。
你为什么哭？""",
    "zh-hant": """你昨晚去哪裡了？
我告訴過你，我在家。
我們明天早上八點出發。
別擔心，一切都會好起來的。
非常感謝你的幫助。
我真的對此一無所知。
快點！警察來了。
媽媽，我餓了。
你還記得我們相遇的那一天嗎？
對不起，我遲到了。
這是我的哥哥。
你為什麼哭？""",
    "ja": """昨日の夜どこにいたの？
言ったでしょ、家にいたって。
明日の朝八時に出発します。
心配しないで、きっと大丈夫。
手伝ってくれて本当にありがとう。
それについては本当に何も知らない。
急いで！警察が来る。
お母さん、お腹すいた。
初めて会った日を覚えてる？
遅れてごめんなさい。
これは私の兄です。
どうして泣いているの？""",
    "ru": """Где ты был вчера вечером?
Я же сказал, я был дома.
Завтра утром мы выезжаем в восемь.
Не волнуйся, всё будет хорошо.
Большое спасибо за помощь.
Я правда ничего об этом не знаю.
Быстрее! Полиция едет.
Мама, я есть хочу.
Ты помнишь день, когда мы встретились?
Прости, что опоздал.
Это мой брат.
Почему ты плачешь?""",
    "fr": """Où étais-tu hier soir ?
Je te l’ai dit, j’étais à la maison.
Nous partons demain à huit heures.
Ne t’inquiète pas, tout ira bien.
Merci beaucoup pour ton aide.
Je n’en sais vraiment rien.
Dépêche-toi ! La police arrive.
Maman, j’ai faim.
Tu te souviens du jour où on s’est rencontrés ?
Désolé d’être en retard.
C’est mon frère.
Pourquoi tu pleures ?""",
    "de": """Wo warst du gestern Abend?
Ich hab’s dir doch gesagt, ich war zu Hause.
Wir fahren morgen früh um acht los.
Keine Sorge, alles wird gut.
Vielen Dank für deine Hilfe.
Ich weiß wirklich nichts darüber.
Beeil dich! Die Polizei kommt.
Mama, ich hab Hunger.
Erinnerst du dich an den Tag, an dem wir uns trafen?
Tut mir leid, dass ich zu spät bin.
Das ist mein Bruder.
Warum weinst du?""",
}

# The code pages each language's short files come in (Python codec, ICU name).
SHORT = {
    "ro": [("cp1250", "windows-1250"), ("iso8859_2", "ISO-8859-2")],
    "lv": [("cp1257", "windows-1257")],
    "lt": [("cp1257", "windows-1257")],
    "cs": [("cp1250", "windows-1250"), ("iso8859_2", "ISO-8859-2")],
    "tr": [("cp1254", "windows-1254")],
    "he": [("cp1255", "windows-1255"), ("iso8859_8", "ISO-8859-8")],
    "vi": [("cp1258", "windows-1258")],
}


def legacy_form(text, lang):
    # Romanian code pages have only the cedilla forms of ș and ț.
    if lang == "ro":
        for a, b in (("ș", "ş"), ("Ș", "Ş"), ("ț", "ţ"), ("Ț", "Ţ")):
            text = text.replace(a, b)
    return text


def encode(text, codec):
    """`text` in `codec`; Windows-1258 takes tone marks apart, as its files do."""
    out = b""
    for ch in text:
        try:
            out += ch.encode(codec)
            continue
        except UnicodeEncodeError:
            pass
        parts = unicodedata.normalize("NFD", ch)
        base, marks = parts[0], parts[1:]
        done = None
        # The base letter with one of its marks if the page has that, the rest apart.
        for k in list(range(len(marks))) + [None]:
            head = unicodedata.normalize("NFC", base + marks[k]) if k is not None else base
            rest = "".join(m for j, m in enumerate(marks) if j != k)
            try:
                done = head.encode(codec) + rest.encode(codec)
                break
            except UnicodeEncodeError:
                continue
        if done is None:
            raise UnicodeEncodeError(codec, ch, 0, 1, "not in the code page")
        out += done
    return out


def timing(i):
    s = i * 3
    return f"{i + 1}\n00:{s // 60:02d}:{s % 60:02d},000 --> 00:{(s + 2) // 60:02d}:{(s + 2) % 60:02d},500\n"


def srt(cue_bytes):
    return b"".join(timing(i).encode() + t + b"\n\n" for i, t in enumerate(cue_bytes))


class Corpus:
    def __init__(self, folder):
        self.folder = folder
        self.rows = []
        self.count = 0

    def add(self, group, lang, encoding, data, texts, damaged=()):
        self.count += 1
        name = f"{self.count:04d}.srt"
        with open(os.path.join(self.folder, name), "wb") as f:
            f.write(data)
        cues = [("~" if i in damaged else "") + t.replace("\n", "\\n") for i, t in enumerate(texts)]
        self.rows.append("\t".join([name, group, lang, encoding] + cues))

    def write_manifest(self):
        with open(os.path.join(self.folder, "manifest.tsv"), "w", encoding="utf-8") as f:
            f.write("\n".join(self.rows) + "\n")


def short_files(c):
    for lang, pages in SHORT.items():
        lines = [legacy_form(t, lang) for t in LINES[lang].split("\n")]
        for codec, name in pages:
            enc = lambda t: encode(t, codec)
            for t in lines:  # one line
                c.add(f"{lang} {name} 1 line", lang, name, srt([enc(t)]), [t])
            for a, b in zip(lines[0::2], lines[1::2]):  # one cue of two lines
                c.add(f"{lang} {name} 2 lines", lang, name, srt([enc(a + "\n" + b)]), [a + "\n" + b])
            for a, b in zip(lines[1::2], lines[2::2]):  # two cues
                c.add(f"{lang} {name} 2 cues", lang, name, srt([enc(a), enc(b)]), [a, b])
            for k in range(0, len(lines) - 2, 3):  # three cues
                trio = lines[k:k + 3]
                c.add(f"{lang} {name} 3 cues", lang, name, srt([enc(t) for t in trio]), trio)


def first_non_ascii(b):
    """Where the first character beyond ASCII starts, else the middle."""
    return next((i for i, x in enumerate(b) if x >= 0x80), len(b) // 2)


def damaged_files(c, rng):
    # Files of 3, 10 and 60 cues with one or two spots of damage.
    sets = [
        ("zh-hans", "gb18030", "GB18030"),
        ("zh-hant", "big5", "Big5"),
        ("ja", "cp932", "Shift_JIS"),
        ("zh-hans", "utf-8", "UTF-8"),
        ("ru", "utf-8", "UTF-8"),
        ("ja", "utf-8", "UTF-8"),
        ("fr", "utf-8", "UTF-8"),
        ("de", "utf-8", "UTF-8"),
    ]
    for lang, codec, name in sets:
        lines = LINES[lang].split("\n")
        utf8 = codec == "utf-8"
        for n in (3, 10, 60):
            texts = [lines[(k * 5 + n) % len(lines)] for k in range(n)]
            cues = [t.encode(codec) for t in texts]
            for spots in (1, 2):
                broken = list(cues)
                hit = rng.sample(range(n), min(spots, n))
                for i in hit:
                    b = broken[i]
                    at = first_non_ascii(b)
                    # A bad pair: a lead byte with no trail that fits; in
                    # UTF-8 a sequence with its last byte lost.
                    bad = b"\xe4\xbd" if utf8 else b"\xa4\xff"
                    broken[i] = b[:at] + bad + b[at:]
                c.add(f"damaged {name} {lang}: bad sequence", lang, name, srt(broken), texts, set(hit))
            # Cut off in the middle of the last character.
            data = srt(cues).rstrip(b"\n")
            cut = data[:-1]
            while cut and (cut[-1] < 0x80 if not utf8 else False):
                cut = cut[:-1]
            c.add(f"damaged {name} {lang}: cut-off last character", lang, name, cut, texts, {n - 1})
            # NUL padding after the last cue.
            c.add(f"damaged {name} {lang}: NUL padding", lang, name, srt(cues) + b"\0" * 512, texts)
    # UTF-8 files with one line typed in Windows-1252: a stray "é" or "’".
    for lang in ("fr", "de"):
        lines = LINES[lang].split("\n")
        for n in (1, 3, 10, 60):
            texts = [lines[(k * 7 + n) % len(lines)] for k in range(n)]
            stray = rng.randrange(n)
            cues = [t.encode("cp1252" if i == stray else "utf-8") for i, t in enumerate(texts)]
            c.add(f"stray windows-1252 line in UTF-8 {lang}", lang, "UTF-8", srt(cues), texts)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "corpus"
    os.makedirs(folder, exist_ok=True)
    c = Corpus(folder)
    rng = random.Random(28)
    short_files(c)
    damaged_files(c, rng)
    c.write_manifest()
    print(f"{c.count} files in {folder}")


if __name__ == "__main__":
    main()
