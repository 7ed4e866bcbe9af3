// Must not compile: the rules see no Qt headers.
#include <QtCore/QObject>
int main() { return 0; }
