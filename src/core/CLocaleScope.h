#pragma once
// Switches the calling thread to the C locale for as long as it lives, so
// that the user's locale never changes how numbers are read or written (the
// Qt shell adopts the user's locale for the C library; printf and strtod
// would then use "0,5" in a German session). POSIX 2008 per-thread locales:
// other threads keep theirs, and no C library extension (strtod_l,
// snprintf_l) is needed.

#include <locale.h>
#if __has_include(<xlocale.h>)
#include <xlocale.h> // where some C libraries declare the POSIX 2008 locale calls
#endif

namespace caplumina {

class CLocaleScope {
public:
    CLocaleScope() : previous_(c() ? ::uselocale(c()) : locale_t{}) {}
    ~CLocaleScope() {
        if (previous_)
            ::uselocale(previous_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;
    /// False when the C locale could not be made (the thread's locale is unchanged).
    bool active() const { return previous_ != locale_t{}; }

private:
    static locale_t c() {
        static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
        return locale;
    }
    locale_t previous_;
};

} // namespace caplumina
