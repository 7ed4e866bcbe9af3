#pragma once
// What a battle board relies on of the online host's room node: its
// transport, the referee's battle, its battle-time accumulator, and the
// signals around each step it runs. The online room implements it.
#include <QObject>

#include <memory>

namespace brevanox {

class battle_sim;

class battle_room : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // The message transport is still there (false once the room has closed).
  virtual bool has_peer() const = 0;
  // The referee's battle of the round being fought or last fought, or null.
  virtual std::shared_ptr<battle_sim> authority_battle() const = 0;
  // Seconds of battle time not yet stepped; 0 once the battle ends.
  virtual double elapsed() const = 0;

 signals:
  void before_battle_step(battle_sim* battle);
  void after_battle_step(battle_sim* battle);
};

}  // namespace brevanox
