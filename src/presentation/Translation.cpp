#include "presentation/Translation.h"

namespace cw {

void GetTranslatedText(UiElement* text, std::string_view key, std::string_view argument) {
  if (text == nullptr) return;
  text->key = key;
  text->argument = argument;
  text->text = key;
  if (!argument.empty()) {
    text->text += ' ';
    text->text += argument;
  }
}

void GetTranslatedText(Node* textNode, std::string_view key, std::string_view argument) {
  if (textNode != nullptr) GetTranslatedText(textNode->GetUi(), key, argument);
}

}  // namespace cw
