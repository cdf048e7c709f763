// Each line below must be reported by scripts/check-portable.py.
#include <sys/epoll.h>
#  include <linux/input.h>
#ifdef __APPLE__
#endif
#include "platform/linux/MprisBus.h"
#include <endian.h>
