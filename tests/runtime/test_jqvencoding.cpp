#include "support/testmain.h"
class T : public QObject { Q_OBJECT };
HALVARD_TEST_MAIN(T)
#include "test_jqvencoding.moc"
