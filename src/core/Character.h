#pragma once

#include <string>

#include "core/GameTypes.h"

namespace cw {

// The record of one hero class.
class Character {
 public:
  Character() = default;
  Character(std::string name, int classIndex, std::string specialDescription, int movementRate, int damageRatio,
            PlayerClass playerClass, int specialAbilityParameter)
      : name_(std::move(name)),
        classIndex_(classIndex),
        movementRate_(movementRate),
        damageRatio_(damageRatio),
        specialAbilityParameter_(specialAbilityParameter),
        specialDescription_(std::move(specialDescription)),
        playerClass_(playerClass) {}

  // Also the translation key of the class's display name.
  const std::string& Name() const { return name_; }
  void Name(std::string v) { name_ = std::move(v); }
  int ClassIndex() const { return classIndex_; }
  void ClassIndex(int v) { classIndex_ = v; }
  // Steps per turn at full health, and the health itself.
  int MovementRate() const { return movementRate_; }
  void MovementRate(int v) { movementRate_ = v; }
  // Extra movement lost when the ghost catches the hero (and per pike hit).
  int DamageRatio() const { return damageRatio_; }
  void DamageRatio(int v) { damageRatio_ = v; }
  // Mage: clairvoyance uses; Barbarian: regeneration cooldown; Knight: block cooldown.
  int SpecialAbilityParameter() const { return specialAbilityParameter_; }
  void SpecialAbilityParameter(int v) { specialAbilityParameter_ = v; }
  const std::string& SpecialDescription() const { return specialDescription_; }
  void SpecialDescription(std::string v) { specialDescription_ = std::move(v); }
  PlayerClass GetPlayerClass() const { return playerClass_; }
  void SetPlayerClass(PlayerClass v) { playerClass_ = v; }

 private:
  std::string name_;
  int classIndex_ = 0;
  int movementRate_ = 0;
  int damageRatio_ = 0;
  int specialAbilityParameter_ = 0;
  std::string specialDescription_;
  PlayerClass playerClass_ = PlayerClass::Warrior;
};

}  // namespace cw
