#pragma once
// Puts the calling thread into a locale whose decimal mark is a comma (as a
// German session has it), for tests that numbers read and write the same in
// any locale. The build makes "de_DE.UTF-8" under $LOCPATH where the system
// lacks it.

#include <locale.h>
#if __has_include(<xlocale.h>)
#include <xlocale.h>
#endif

namespace caplumina::test {

class CommaLocale {
public:
    CommaLocale() : locale_(::newlocale(LC_ALL_MASK, "de_DE.UTF-8", locale_t{})) {
        if (locale_)
            previous_ = ::uselocale(locale_);
    }
    ~CommaLocale() {
        if (previous_)
            ::uselocale(previous_);
        if (locale_)
            ::freelocale(locale_);
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    /// Whether the thread now writes "0,5" for one half.
    bool active() const { return locale_ && *::localeconv()->decimal_point == ','; }

private:
    locale_t locale_;
    locale_t previous_{};
};

} // namespace caplumina::test
