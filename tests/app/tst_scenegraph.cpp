/*
 * Checks the rule that decides on software rendering from two flags, one table row per case; it
 * needs no window and no application object.
 */
#include "app/SceneGraph.h"

#include <QtTest>

class TestSceneGraph : public QObject
{
    Q_OBJECT

private slots:
    void sceneGraph_data()
    {
        QTest::addColumn<bool>("chosenByUser");
        QTest::addColumn<bool>("hardwareDevice");
        QTest::addColumn<bool>("software");
        QTest::newRow("OpenGL drawn by the processor") << false << false << true;
        QTest::newRow("a graphics device") << false << true << false;
        // Without a device the first row gives true; the user's own choice turns that to false.
        QTest::newRow("the user's QT_QUICK_BACKEND, no device") << true << false << false;
    }
    void sceneGraph()
    {
        QFETCH(bool, chosenByUser);
        QFETCH(bool, hardwareDevice);
        QFETCH(bool, software);
        QCOMPARE(app::useSoftwareSceneGraph(chosenByUser, hardwareDevice), software);
    }
};

QTEST_APPLESS_MAIN(TestSceneGraph)
#include "tst_scenegraph.moc"
