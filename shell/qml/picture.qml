// A picture scaled into its rectangle with its proportions kept. Pictures
// held in memory are served by the factory's image provider; each is shown
// once under its own address, so nothing is cached here.
import QtQuick

Image {
    fillMode: Image.PreserveAspectFit
    asynchronous: false
    cache: false
    smooth: true
    mipmap: true
}
