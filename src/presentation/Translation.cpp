/*
 * Fills text elements through the running LocalizationManager, or with the bare key when there is
 * none; the Node overloads only fetch the node's element and pass it on.
 */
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
  // Stored with the key, but not worked into the shown text here.
  text->argument = argument;
  text->text = key;
}

void GetTranslatedText(Node* textNode, std::string_view key, std::string_view argument) {
  if (textNode != nullptr) GetTranslatedText(textNode->GetUi(), key, argument);
}

void GetTranslatedCount(UiElement* text, std::string_view key, long long count) {
  if (text == nullptr) return;
  if (LocalizationManager* manager = LocalizationManager::Instance()) {
    manager->GetTranslatedCount(text, key, count);
    return;
  }
  // Without a manager no plural form is chosen, so the count goes along as plain digits.
  GetTranslatedText(text, key, std::to_string(count));
}

void GetTranslatedCount(Node* textNode, std::string_view key, long long count) {
  if (textNode != nullptr) GetTranslatedCount(textNode->GetUi(), key, count);
}

}  // namespace cw
