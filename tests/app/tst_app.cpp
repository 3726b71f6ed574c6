#include "hextext.h"

#include <QTest>

class TestApp : public QObject {
    Q_OBJECT
private slots:
    void hexToInt_data();
    void hexToInt();
};

void TestApp::hexToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("6A5") << "6A5" << 1701;
    QTest::newRow("6B3") << "6B3" << 1715;
    QTest::newRow("773") << "773" << 1907;
    QTest::newRow("FFFFF") << "FFFFF" << 1048575;
    QTest::newRow("ff") << "ff" << 255;
    QTest::newRow("FF") << "FF" << 255;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("1G") << "1G" << 16;
    QTest::newRow("G1") << "G1" << 1;
    QTest::newRow("leading space") << " 6A5" << 0x6A5;
    QTest::newRow("trailing space") << "6A5 " << 0x6A50;
    QTest::newRow("0x10") << "0x10" << 16;
    QTest::newRow("chinese") << "亚1" << 1;
    QTest::newRow("7FFFFFFF") << "7FFFFFFF" << 2147483647;
}

void TestApp::hexToInt()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(HexToInt(text), value);
}

QTEST_APPLESS_MAIN(TestApp)
#include "tst_app.moc"
