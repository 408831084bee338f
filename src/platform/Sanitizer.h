#pragma once

// CW_ASAN is 1 in builds with AddressSanitizer: pools then hand every object
// its own allocation, so the sanitizer sees a stale pointer as a use after free.
#if defined(__SANITIZE_ADDRESS__)
#define CW_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CW_ASAN 1
#endif
#endif
#ifndef CW_ASAN
#define CW_ASAN 0
#endif
