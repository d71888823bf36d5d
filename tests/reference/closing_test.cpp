/*
 * Tests of closing the program through its main window. Closing it after a normal start unloads
 * every other form the start-up or a lookup loaded. On a first start, the pending settings leave
 * the settings form shown with the mandatory-settings message. Each resize or minimise after the
 * start shows the missing-transfer-mode message again.
 */
#include "reference_support.h"

#include <QWindow>

using namespace vorna;
using namespace vorna::test;

namespace {

class ClosingTheProgram : public ProgramTest {};

}  // namespace

TEST_F(ClosingTheProgram, TheMainWindowUnloadsTheOthersAndCloses) {
    QTemporaryDir gen;
    // Settings are stored before the start, so this is not a first start with a pending settings
    // row.
    storeSettings(soundSettings(gen.path() + u'/'));
    frmListOrdre& w = start();
    ASSERT_TRUE(frmParamRef::isLoaded());  // loaded hidden by the start-up
    // Looking up a country and a currency loads both list forms, so the close is checked against
    // them too.
    frmLstPays::instance().findPays(QStringLiteral("FR"));
    frmLstDev::instance().findDev(QStringLiteral("EUR"));
    ASSERT_TRUE(showActive(&w));

    EXPECT_TRUE(w.close());
    EXPECT_FALSE(frmListOrdre::isLoaded());
    EXPECT_FALSE(frmParamRef::isLoaded());
    EXPECT_FALSE(frmLstPays::isLoaded());
    EXPECT_FALSE(frmLstDev::isLoaded());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ClosingTheProgram, UnsavedFirstSettingsKeepTheProgramAlive) {
    frmListOrdre& w = start();  // first start: the settings row is new and pending
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::processEvents();
    // Only the messages the close brings are checked below.
    dialogs.messages.clear();

    EXPECT_TRUE(w.close());  // the main window never refuses
    EXPECT_FALSE(frmListOrdre::isLoaded());
    ASSERT_TRUE(frmParamRef::isLoaded());
    EXPECT_TRUE(frmParamRef::instance().isVisible());
    ASSERT_FALSE(dialogs.messages.isEmpty());
    EXPECT_EQ(dialogs.messages.last().text, "Vous devez saisir le paramétrage !");
    EXPECT_EQ(dialogs.messages.last().title, "Paramétrage obligatoire");
}

TEST_F(ClosingTheProgram, EveryResizeAfterTheStartReportsAMissingSetting) {
    frmListOrdre& w = start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::processEvents();
    // Counts the transfer-mode message by its exact text, spelling included.
    const auto transferMessages = [&] {
        int n = 0;
        for (const auto& m : dialogs.messages)
            n += m.text == QStringLiteral("Veuiller renseigner le mode de Tranfert de fichier dans l'ecran de paramétrage");
        return n;
    };
    const int shown = transferMessages();
    EXPECT_EQ(shown, 1);  // the first display
    EXPECT_TRUE(frmParamRef::instance().isVisible());
    // The user's resize, through the desktop.
    w.windowHandle()->resize(w.width() + 40, w.height() + 20);
    QCoreApplication::processEvents();  // the desktop's resize
    QCoreApplication::processEvents();  // the check it queued
    EXPECT_EQ(transferMessages(), shown + 1);
    // A minimise is checked as at least one more message, not an exact count.
    w.showMinimized();
    QCoreApplication::processEvents();
    EXPECT_GE(transferMessages(), shown + 2);
}
