// Must not compile: the rules see no Qt headers.
#include <QtCore/QObject>
#include "rules/placeholder.h"
int main() { return 0; }
