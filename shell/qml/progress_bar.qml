// Progress from 0 to 100, without a printed percentage.
import QtQuick
import QtQuick.Controls.Basic

ProgressBar {
    from: 0
    to: 100
}
