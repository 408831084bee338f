/*
 * Derives the tutorial stage from which progress keys exist; their values are not read. The
 * completion key outranks the others, and the second key counts only beside the first: alone, it
 * still gives Stage1.
 */
#pragma once

#include "platform/Preferences.h"

namespace cw {

enum class TutorialStage { Stage1, Stage2, Stage3, Done };

namespace keys {
inline constexpr const char* kFirstTutorialComplete = "FirstTutorialComplete";
inline constexpr const char* kSecondTutorialComplete = "SecondTutorialComplete";
inline constexpr const char* kCompleteTutorial = "CompleteTutorial";
}  // namespace keys

// The stage from the presence of the three progress keys.
inline TutorialStage GetTutorialStage(const Preferences& prefs) {
  if (prefs.HasKey(keys::kCompleteTutorial)) return TutorialStage::Done;
  if (!prefs.HasKey(keys::kFirstTutorialComplete)) return TutorialStage::Stage1;
  if (!prefs.HasKey(keys::kSecondTutorialComplete)) return TutorialStage::Stage2;
  return TutorialStage::Stage3;
}

}  // namespace cw
