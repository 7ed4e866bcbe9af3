#pragma once
// The skin of modal dialogs and option lists, and the popup that shows a
// dialog at its design size, shrunk to fit the window.
#include <QSizeF>

class QObject;

namespace brevanox {

class frame_loop;

namespace dialog_skin {

// The base dialog skin, then body margins 24 and 20, a cyan OK and a navy
// cancel.
void apply(QObject* dialog);
// The navy skin on an option button and a fresh app theme on its list.
void choice(QObject* option_button);

struct Fit {
  double ratio = 1.0;  // never above 1: a dialog is never enlarged
  double scale = 1.0;  // content scale, at least 0.2
  QSizeF size;         // the dialog's size on screen, whole units
};
// `content` (the larger of the design size and the dialog's minimum size)
// fitted into `available`, keeping 24 across and 80 down free.
Fit fit(QSizeF available, QSizeF content);

// Shows the dialog centred at its design size (or the size its content
// needs, the larger) shrunk to fit the window, and sizes and centres it once
// more a step later (once its body is filled and wrapped), unless it was
// freed or left the window by then. The step is a deferred call of the frame
// loop when one is given.
Fit popup(QObject* dialog, QSizeF design_size, frame_loop* loop = nullptr);

}  // namespace dialog_skin
}  // namespace brevanox
