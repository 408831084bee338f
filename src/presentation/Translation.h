#pragma once

#include <string_view>

#include "platform/Ui.h"

namespace cw {

// Fills a text element from a translation key and at most one argument,
// through the running LocalizationManager. The element keeps the key and
// argument, so a language change can refill it.
void GetTranslatedText(UiElement* text, std::string_view key, std::string_view argument = "");
void GetTranslatedText(Node* textNode, std::string_view key, std::string_view argument = "");
// A text that counts `count` things, in the plural form the language gives that number.
void GetTranslatedCount(UiElement* text, std::string_view key, long long count);
void GetTranslatedCount(Node* textNode, std::string_view key, long long count);

}  // namespace cw
