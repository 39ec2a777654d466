/*
 * Defines the process-wide word that rand() without arguments advances.
 */
#include "platform/crt_rand.h"

namespace crt {
uint32_t randState = 1;
}
