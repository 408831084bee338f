#include "presentation/Translation.h"

#include "presentation/LocalizationManager.h"

namespace cw {

void GetTranslatedText(UiElement* text, std::string_view key, std::string_view argument) {
  if (text == nullptr) return;
  if (LocalizationManager* manager = LocalizationManager::Instance()) {
    manager->GetTranslatedText(text, key, argument);
    return;
  }
  // No translation facade (a bare test world): the key stands for its text.
  text->key = key;
  text->argument = argument;
  text->text = key;
}

void GetTranslatedText(Node* textNode, std::string_view key, std::string_view argument) {
  if (textNode != nullptr) GetTranslatedText(textNode->GetUi(), key, argument);
}

}  // namespace cw
