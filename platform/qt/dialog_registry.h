#pragma once
// The dialogs and pop-ups that exist, in creation order. The back action
// walks them newest first and closes the newest open one before it leaves a
// screen.
#include <QObject>

#include <vector>

namespace brevanox::dialog_registry {

// Registers a dialog or pop-up (anything with an "opened" property and a
// reject() or close() method); it leaves the registry when destroyed.
void add(QObject* popup);
// The registered ones that are open, newest first.
std::vector<QObject*> open_newest_first();
// Closes the newest open one (rejects a dialog); false when none is open.
bool close_newest();

}  // namespace brevanox::dialog_registry
