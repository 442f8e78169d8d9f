#pragma once

namespace varnu {

// The value of one hexadecimal digit of either case; -1 for anything else.
constexpr int hexDigitValue(char32_t c) {
    if (c >= U'0' && c <= U'9')
        return int(c - U'0');
    if (c >= U'a' && c <= U'f')
        return int(c - U'a') + 10;
    if (c >= U'A' && c <= U'F')
        return int(c - U'A') + 10;
    return -1;
}

// The value of the four hexadecimal digits at `p` (a JSON \u escape); -1 when one is not.
constexpr int hex4Value(const char* p) {
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexDigitValue(static_cast<unsigned char>(p[i]));
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace varnu
