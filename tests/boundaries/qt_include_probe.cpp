// Must not compile: a Qt-free target sees no Qt headers.
#include <QtCore/QObject>
int main() { return 0; }
