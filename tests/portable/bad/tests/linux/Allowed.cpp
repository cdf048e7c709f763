#include <sys/prctl.h> // a Linux-only test may
