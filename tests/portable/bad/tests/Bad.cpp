#include <sys/prctl.h> // a test built on every system must not use it
