/*
 * Drives the settings window through real key, mouse and focus events and checks what it shows,
 * refuses and stores. Each test calls start() from the ProgramTest fixture, reaches the window
 * through its instance, and reads the outcome from the scripted dialogs (messages, beeps,
 * clipboard, folder answers) and from the ParamRef rows that storedRows returns. The helpers keep
 * the user's order: focus first so focus handlers run, then keys, then Tab so leave handlers run.
 * Failures are provoked by connection write faults, a transaction left open, a renamed table, a
 * second row, and the ModalHook that answers modal windows.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "orderlist/settingsgate.h"
#include "platform/forms/binding.h"
#include "reference/reference_support.h"
#include "reference/settingscheck.h"

using namespace vorna;
using namespace vorna::test;

namespace {

// Column order for storedRows in the save test: r[i] there is kColumns[i], so r[11] is sirenPL and
// r[13] is modeTransfert.
const QStringList kColumns{"idUniq",   "radicalRef", "reperGener",   "ribOY",        "identOY1",   "villeOY",
                           "paysOY",   "sirenOY",    "modifiableOY", "ribPL",        "identPL1",   "sirenPL",
                           "modifiablePL", "modeTransfert", "partCft"};

// Shared helpers for the window tests; the folder, dialogs and start-up come from ProgramTest.
class Settings : public ProgramTest {
protected:
    // After an unload, the save test's later call to window() gets a freshly loaded window, not
    // the deleted one.
    frmParamRef& window() { return frmParamRef::instance(); }

    // Shows the settings window and puts the cursor in a box.
    void focusIn(forms::TextBox* box) {
        frmParamRef& f = window();
        // Shown only when hidden, so a second focusIn does not show the window again.
        if (!f.isVisible()) {
            ASSERT_TRUE(showActive(&f));
        }
        // Asserted because typing into a box that did not take focus would test nothing.
        ASSERT_TRUE(forms::giveFocus(box));
    }
    // Types into a box as the user does: focus first (its GotFocus runs), then the keys.
    void type(forms::TextBox* box, const QString& keys) {
        focusIn(box);
        // Selecting first makes the keys replace the text, so typing into the same box twice (as
        // with "abc" then "abcd") leaves only the second text.
        box->selectAll();
        QTest::keyClicks(box, keys);
    }
    // Sent to whatever holds focus, so the box being left runs its leave handler (for example, the
    // RIB grouping).
    void tab() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }

    // Fills the window with sound settings: VPN, no customer, one institution.
    void fillSound() {
        // The customer block stays empty and the mode is VPN, so no partner is needed; the values
        // match the sound set that judgeSettings accepts.
        frmParamRef& f = window();
        // Button 1 of OptVpn is the "VPN ou Autres" option.
        QTest::mouseClick(f.OptVpn->button(1), Qt::LeftButton);
        type(f.txtRadicalRef, "ref");
        type(f.txtRibPL, kRibB);
        type(f.txtText[6], "banque");
        type(f.txtText[7], "1 rue");
        type(f.txtText[9], "75001");
        type(f.txtText[10], "paris");
        type(f.txtPays[1], "fr");
        type(f.txtSirenOY, kSirenB);
        // The trailing slash is what the folder rule requires.
        type(f.txtReperGener, folder.path() + "/");
    }
    // A real click, which also moves focus to cmdModif; the failing-settings test relies on that.
    void clickSave() { QTest::mouseClick(window().cmdModif, Qt::LeftButton); }

    // The text of the i-th message shown.
    QString messageAt(int i) const { return i < dialogs.messages.size() ? dialogs.messages[i].text : QString(); }
};

}  // namespace

// With no stored row, the start-up loads the window hidden, on a row being added, and every way
// out is refused until a save.
TEST_F(Settings, FirstStartOpensOnANewRowAndRefusesEveryCloseUntilSaved) {
    start();
    // start() is expected to leave the window loaded even though nothing is shown.
    ASSERT_TRUE(frmParamRef::isLoaded());  // loaded hidden by the start-up
    frmParamRef& f = window();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(f.windowTitle(), "Paramétrage du logiciel de ostravelia");
    // findInfo must hand back the window's own primary recordset, already in Add mode with idUniq
    // 1.
    Recordset* rs = f.findInfo();
    ASSERT_EQ(rs, f.datPrimaryRS);
    EXPECT_EQ(rs->editMode(), EditMode::Add);
    EXPECT_EQ(rs->value("idUniq").toInt(), 1);
    EXPECT_TRUE(f.chkModifiablePL->isChecked());
    EXPECT_TRUE(f.chkModifiableOY->isChecked());
    // On a new row neither transfer option is set, and the partner box and its label stay hidden.
    EXPECT_FALSE(f.OptCft->value(0));
    EXPECT_FALSE(f.OptVpn->value(1));
    EXPECT_FALSE(f.Txtpart->isVisibleTo(&f));
    EXPECT_FALSE(f.lblpart->isVisibleTo(&f));
    // The row lives on the start-up's first connection, which the main window has replaced.
    EXPECT_NE(rs->connection(), Session::current().dfwConn);

    // Both ways of closing are tried in turn, each expected to show exactly the same refusal.
    for (auto close : {std::function<bool()>([&] { return f.close(); }), std::function<bool()>([&] { return f.unload(); })}) {
        // Cleared per pass so each close is judged by its own single message.
        dialogs.messages.clear();
        EXPECT_FALSE(close());
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_EQ(dialogs.messages[0].text, "Vous devez saisir le paramétrage !");
        EXPECT_EQ(dialogs.messages[0].title, "Paramétrage obligatoire");
        EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Information);
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(frmParamRef::isLoaded());
    }
    // The program's own end is refused too, and "Annuler" as well.
    EXPECT_FALSE(forms::unloadAll<frmParamRef>());
    // Annuler is refused as well; no row may reach the table.
    QTest::mouseClick(f.cmdClose, Qt::LeftButton);
    EXPECT_TRUE(frmParamRef::isLoaded());
    EXPECT_TRUE(storedRows({"idUniq"}).isEmpty());
}

// Checks captions, the four controls whose data fields cross over, maximum lengths, label buddies
// and tab order.
TEST_F(Settings, ControlsCarryTheirCaptionsLengthsAndColumns) {
    start();
    frmParamRef& f = window();
    EXPECT_EQ(f.frm50->title(), "50 : Client donneur d'ordre par défaut");
    EXPECT_EQ(f.frm52->title(), "52 : Etablissement donneur d'ordre par défaut");
    EXPECT_EQ(f.Frame2->title(), " Parametrage du mode d'envoi des fichiers");
    EXPECT_EQ(f.lblpart->text(), "identifiant du partenaire CFT (Part) :   ");
    EXPECT_EQ(f.lblcft->text(), "Mode de transfert utilisé :");
    EXPECT_EQ(f.OptVpn->button(1)->text(), "VPN ou Autres");
    EXPECT_EQ(f.cmdModif->text(), "&Enregistrer");
    EXPECT_EQ(f.cmdClose->text(), "&Annuler");
    EXPECT_EQ(f.chkModifiablePL->text(), "Modifiable lors de la saisie des ordres");
    // The four controls whose names do not follow their columns.
    EXPECT_EQ(f.txtSirenPL->dataField(), "sirenOY");
    // chkModifiablePL writes modifiableOY, and chkModifiableOY writes modifiablePL.
    EXPECT_EQ(f.chkModifiablePL->dataField(), "modifiableOY");
    EXPECT_EQ(f.txtSirenOY->dataField(), "sirenPL");
    EXPECT_EQ(f.chkModifiableOY->dataField(), "modifiablePL");
    // frm50 is the customer block and holds txtSirenPL; frm52 holds txtSirenOY.
    EXPECT_TRUE(f.frm50->isAncestorOf(f.txtSirenPL));
    EXPECT_TRUE(f.frm52->isAncestorOf(f.txtSirenOY));
    // Each box paired with the maxLength it must carry.
    const std::pair<forms::TextBox*, int> lengths[] = {
        {f.txtRadicalRef, 10}, {f.txtRibOY, 26}, {f.txtText[1], 35}, {f.txtText[4], 5}, {f.txtText[5], 26},
        {f.txtText[10], 32},   {f.txtPays[0], 2}, {f.txtSirenOY, 9}, {f.txtReperGener, 255}, {f.Txtpart, 8}};
    // The data field is streamed so a failure names the box.
    for (const auto& [box, n] : lengths) EXPECT_EQ(box->maxLength(), n) << box->dataField().toStdString();
    // Captions name their boxes for screen readers.
    const auto* ribLabel = qobject_cast<QLabel*>(f.lblLabels[1]);
    // The label at lblLabels[1] points its buddy to the customer RIB box.
    EXPECT_EQ(ribLabel->buddy(), f.txtRibOY);
    EXPECT_EQ(f.txtText[3]->accessibleName(), "Adresse, ligne 2");

    // Tab order from the prefix through the customer block.
    ASSERT_TRUE(showActive(&f));
    // Counting starts from the prefix box; eleven Tabs run through the customer block and into
    // txtRibPL.
    ASSERT_TRUE(forms::giveFocus(f.txtRadicalRef));
    QList<QWidget*> seen;
    for (int i = 0; i < 11; ++i) {
        tab();
        seen << QApplication::focusWidget();
    }
    // cmdPays[0] sits in the order between the country box and the customer SIREN.
    const QList<QWidget*> expected{f.txtRibOY,  f.txtText[1], f.txtText[2], f.txtText[3], f.txtText[4], f.txtText[5],
                                   f.txtPays[0], f.cmdPays[0], f.txtSirenPL, f.chkModifiablePL, f.txtRibPL};
    EXPECT_EQ(seen, expected);
}

// Choosing CFT shows the partner box and focuses it; choosing VPN hides it without clearing the
// value.
TEST_F(Settings, CftShowsThePartnerVpnHidesItAndItsValueStays) {
    start();
    frmParamRef& f = window();
    ASSERT_TRUE(showActive(&f));
    QTest::mouseClick(f.OptCft->button(0), Qt::LeftButton);
    EXPECT_TRUE(f.Txtpart->isVisible());
    EXPECT_TRUE(f.lblpart->isVisible());
    // The CFT click itself moves focus to the partner box.
    EXPECT_EQ(QApplication::focusWidget(), f.Txtpart);
    QTest::keyClicks(f.Txtpart, "ab1d");
    // Lower case is turned to upper case as it is typed.
    EXPECT_EQ(f.Txtpart->text(), "AB1D");
    // Reset so only the next three refused keys are counted.
    dialogs.beeps = 0;
    QTest::keyClicks(f.Txtpart, " -(");
    // The blank, the hyphen and the parenthesis are each refused with one beep and leave the text
    // unchanged.
    EXPECT_EQ(dialogs.beeps, 3);
    EXPECT_EQ(f.Txtpart->text(), "AB1D");

    QTest::mouseClick(f.OptVpn->button(1), Qt::LeftButton);
    EXPECT_FALSE(f.Txtpart->isVisible());
    EXPECT_FALSE(f.lblpart->isVisible());
    // The hidden box's value stays in the recordset, so a later switch back to CFT finds it.
    EXPECT_EQ(f.datPrimaryRS->value("partCft").toText(), "AB1D");
}

TEST_F(Settings, AStoredModeOpensWithItsOption) {
    // The sound row with only its mode changed to CFT.
    TempStartFolder::Fields row = soundSettings(folder.path() + "/");
    for (auto& [name, value] : row)
        if (name == "modeTransfert") value = Value("CFT");
    storeSettings(row);
    start();
    frmParamRef& f = window();
    EXPECT_TRUE(f.OptCft->value(0));
    EXPECT_TRUE(f.Txtpart->isVisibleTo(&f));
    EXPECT_EQ(f.Txtpart->text(), "PART");
    // A stored CFT mode opens with the cursor in the partner box.
    EXPECT_EQ(f.activeControl(), f.Txtpart);
    EXPECT_EQ(f.datPrimaryRS->editMode(), EditMode::None);  // showing the row changes nothing
}

// Each kind of box filters keys differently, and right-clicks filter the clipboard the same way
// before a paste.
TEST_F(Settings, KeysAreFilteredBoxByBox) {
    start();
    frmParamRef& f = window();
    // The prefix drops the hyphen, the parenthesis and the blank, and upper-cases the rest.
    type(f.txtRadicalRef, "ab-c( d");
    EXPECT_EQ(f.txtRadicalRef->text(), "ABCD");
    // Beeps counted from here: one for ";" in the name box, then two more in the RIB box.
    dialogs.beeps = 0;
    type(f.txtText[1], "l'eau; (x)");  // the window's text filter: upper case, ";" refused
    EXPECT_EQ(f.txtText[1]->text(), "L'EAU (X)");
    EXPECT_EQ(dialogs.beeps, 1);
    type(f.txtRibOY, "30004 005-50");  // no blank, no hyphen in a RIB
    EXPECT_EQ(f.txtRibOY->text(), "3000400550");
    // The blank and the hyphen each beep, taking the count from 1 to 3.
    EXPECT_EQ(dialogs.beeps, 3);
    // The folder box takes every character unchanged and never beeps.
    type(f.txtReperGener, "/Tmp/a b\\c;");
    EXPECT_EQ(f.txtReperGener->text(), "/Tmp/a b\\c;");
    EXPECT_EQ(dialogs.beeps, 3);
    // The right button cleans the clipboard before a paste: account kind for a RIB.
    dialogs.clipboard = "fr76 3000;";
    // A right press on the RIB box rewrites the clipboard: blanks and ";" go, letters are
    // upper-cased.
    QTest::mousePress(f.txtRibPL, Qt::RightButton);
    EXPECT_EQ(dialogs.clipboard, "FR763000");
    dialogs.clipboard = "a b;";
    // The country box keeps the blank but drops ";" and upper-cases.
    QTest::mousePress(f.txtPays[0], Qt::RightButton);
    EXPECT_EQ(dialogs.clipboard, "A B");
    dialogs.clipboard = "a b;";
    // The folder box leaves the clipboard as it was.
    QTest::mousePress(f.txtReperGener, Qt::RightButton);
    EXPECT_EQ(dialogs.clipboard, "a b;");
    // Closes any context menu left open by the right presses.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMenu")) w->close();
}

TEST_F(Settings, TheInstitutionsRibShowsInGroupsAndTheCustomersWithoutBlanks) {
    start();
    frmParamRef& f = window();
    // kRibB typed without blanks; leaving the box with Tab groups it 5, 5, 11 and 2.
    type(f.txtRibPL, kRibB);
    tab();
    EXPECT_EQ(f.txtRibPL->text(), "20041 01005 05000123456 94");
    // The recordset receives the grouped text, not the typed one.
    EXPECT_EQ(f.datPrimaryRS->value("ribPL").toText(), "20041 01005 05000123456 94");
    focusIn(f.txtRibPL);  // re-entered: the blanks go and the text is selected
    EXPECT_EQ(f.txtRibPL->text(), kRibB);
    EXPECT_EQ(f.txtRibPL->selectedText(), kRibB);
    // An empty institution RIB left by Tab becomes three blanks, the separators of empty groups.
    f.txtRibPL->clear();
    tab();
    EXPECT_EQ(f.txtRibPL->text(), "   ");

    // The customer RIB is never grouped: it is shown and stored as typed.
    type(f.txtRibOY, kRibA);
    tab();
    EXPECT_EQ(f.txtRibOY->text(), kRibA);
    EXPECT_EQ(f.datPrimaryRS->value("ribOY").toText(), kRibA);
}

// One Save per rule, mending the previous failure each time; every failure must name its rule,
// move the cursor and store nothing.
TEST_F(Settings, EachFailingSettingIsReportedInOrderWithTheCursorOnItsFieldAndNothingStored) {
    start();
    frmParamRef& f = window();
    ASSERT_TRUE(showActive(&f));
    // One round: the user's mend, the expected title and start of text, and where focus must end.
    struct Step {
        std::function<void()> mend;  // what the user does before saving
        QString title;
        QString startOfText;
        QWidget* focus;  // nullptr: the focus does not move
    };
    // Accented title; the transfer-mode and partner-length rules use the unaccented one.
    const QString t = "Erreur de paramètrage";
    const QList<Step> steps{
        {[] {}, "Erreur de parametrage", "Veuiller renseigner le mode de Tranfert", nullptr},
        {[&] { QTest::mouseClick(f.OptCft->button(0), Qt::LeftButton); }, t, "Votre partenaire CFT", f.Txtpart},
        {[&] { type(f.Txtpart, "abc"); }, "Erreur de parametrage", "votre part CFT est incorrect", f.Txtpart},
        {[&] {
             // The partner now passes, and the customer RIB is one character short of 23.
             type(f.Txtpart, "abcd");
             // kRibA cut to 22 characters fails on length before its key is checked.
             type(f.txtRibOY, kRibA.left(22));
         },
         t, "La saisie d'un RIB correct de 23", f.txtRibOY},
        {[&] { type(f.txtRibOY, kRibA.left(21) + "06"); }, t, "La clé RIB du client", f.txtRibOY},
        {[&] { type(f.txtRibOY, kRibA); }, t, "La saisie des coordonnées (Nom et adresse) du client", f.txtText[1]},
        {[&] {
             // Every mandatory customer field filled, with a country the list does not hold.
             type(f.txtText[1], "client");
             type(f.txtText[2], "2 avenue");
             type(f.txtText[4], "69001");
             type(f.txtText[5], "lyon");
             type(f.txtPays[0], "xx");
         },
         t, "La saisie d'un code pays valide pour le client", f.txtPays[0]},
        {[&] { type(f.txtPays[0], "fr"); }, t, "La saisie du RIB de l'établissement", f.txtRibPL},
        {[&] { type(f.txtRibPL, kRibB.left(21) + "95"); }, t, "La clé RIB de l'établissement", f.txtRibPL},
        {[&] { type(f.txtRibPL, kRibB); }, t, "La saisie des coordonnées (Nom et adresse) de l'établissement", f.txtText[6]},
        {[&] {
             // Naming the institution "client" like the customer sets up the same-party check two
             // rounds later.
             type(f.txtText[6], "client");
             type(f.txtText[7], "1 rue");
             type(f.txtText[9], "75001");
             type(f.txtText[10], "paris");
         },
         t, "La saisie d'un code pays valide pour l'établissement", f.txtPays[1]},
        {[&] { type(f.txtPays[1], "de"); }, t, "Si le client donneur d'ordre est aussi l'établissement", f.txtRibOY},
        {[&] { type(f.txtText[6], "banque"); }, t, "La saisie d'un répertoire de génération", f.txtReperGener},
        {[&] {
             // Folder fixed; the institution SIREN is wrong and the customer's is too, so the last
             // two rounds fail in that order.
             type(f.txtReperGener, folder.path() + "/");
             type(f.txtSirenOY, "552100555");
             type(f.txtSirenPL, "1");
         },
         t, "Le numéro SIREN de l'établissement", f.txtSirenOY},
        {[&] { type(f.txtSirenOY, kSirenB); }, t, "Le numéro SIREN du client", f.txtSirenPL},
    };
    // Mend, clear, save: only the message of this round is counted.
    for (const Step& s : steps) {
        s.mend();
        dialogs.messages.clear();
        clickSave();
        // The expected start of text is streamed so a failing round is easy to spot.
        ASSERT_EQ(dialogs.messages.size(), 1) << s.startOfText.toStdString();
        EXPECT_TRUE(dialogs.messages[0].text.startsWith(s.startOfText)) << dialogs.messages[0].text.toStdString();
        EXPECT_EQ(dialogs.messages[0].title, s.title);
        EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Exclamation);
        QWidget* expected = s.focus ? s.focus : f.cmdModif;  // the click put it on the button
        EXPECT_EQ(QApplication::focusWidget(), expected) << s.startOfText.toStdString();
        // A box that takes the cursor after a failure has its whole text selected, ready to be
        // retyped.
        if (auto* box = qobject_cast<forms::TextBox*>(expected); box && s.focus) {
            EXPECT_EQ(box->selectedText(), box->text());
        }
        EXPECT_TRUE(frmParamRef::isLoaded());
        // Every failed Save leaves the window loaded and the table empty.
        EXPECT_TRUE(storedRows({"idUniq"}).isEmpty());
    }
    // The last one mended, the save goes through.
    type(f.txtSirenPL, kSirenA);
    // The final Save must pass silently, unload the window and store one row.
    dialogs.messages.clear();
    clickSave();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << messageAt(0).toStdString();
    EXPECT_FALSE(frmParamRef::isLoaded());
    EXPECT_EQ(storedRows({"idUniq"}).size(), 1);
}

// With no customer RIB, each filled customer field gets its own message and the cursor goes to the
// customer RIB.
TEST_F(Settings, AnAbsentCustomerWithFilledFieldsGivesOneMessageForEach) {
    start();
    frmParamRef& f = window();
    // fillSound leaves the customer empty; the name and the city are then filled on purpose.
    fillSound();
    type(f.txtText[1], "nom");
    type(f.txtText[5], "ville");
    dialogs.messages.clear();
    clickSave();
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(messageAt(0).contains("zone de saisie du nom"));
    EXPECT_TRUE(messageAt(1).contains("zone de saisie de la ville"));
    // The failing rule is OYRib, so the cursor lands on txtRibOY.
    EXPECT_EQ(QApplication::focusWidget(), f.txtRibOY);
}

// A save stores every column, deletes the window, and any later use or restart reads the stored
// row.
TEST_F(Settings, ASaveStoresTheRowUnloadsAndTheNextUseShowsTheStoredRow) {
    start();
    frmParamRef& f = window();
    fillSound();
    // The institution's defaults: not modifiable (a click on the box itself).
    QTest::mouseClick(f.chkModifiableOY, Qt::LeftButton, {}, QPoint(6, f.chkModifiableOY->height() / 2));
    // Guarded pointer to see the window deleted after the unload.
    QPointer<frmParamRef> first(&f);
    dialogs.messages.clear();
    clickSave();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << messageAt(0).toStdString();
    EXPECT_FALSE(frmParamRef::isLoaded());
    // Runs pending deferred deletes so the guarded pointer can go null.
    flushDeletes();
    EXPECT_TRUE(first.isNull());

    const auto rows = storedRows(kColumns);
    ASSERT_EQ(rows.size(), 1);
    const QList<Value>& r = rows[0];
    EXPECT_EQ(r[0].toInt(), 1);
    EXPECT_EQ(r[1].toText(), "REF");
    EXPECT_EQ(r[2].toText(), folder.path() + "/");
    // No customer, so ribOY is stored blank.
    EXPECT_TRUE(r[3].isBlank());
    EXPECT_EQ(r[8], Value(true));
    EXPECT_EQ(r[9].toText(), "20041 01005 05000123456 94");
    // Typed "banque", stored upper-cased.
    EXPECT_EQ(r[10].toText(), "BANQUE");
    EXPECT_EQ(r[11].toText(), kSirenB);
    EXPECT_EQ(r[12], Value(false));
    EXPECT_EQ(r[13].toText(), "VPN");
    const ConnectionPtr main = Session::current().dfwConn;
    // The save leaves no transaction open on the main connection.
    EXPECT_EQ(main->transactionLevel(), 0);

    // Any use loads it again, on the main window's present connection.
    EXPECT_EQ(settingsGenerationFolder(nullptr), folder.path() + "/");
    frmParamRef& again = window();
    EXPECT_EQ(again.datPrimaryRS->connection(), main);
    EXPECT_EQ(again.datPrimaryRS->editMode(), EditMode::None);
    EXPECT_EQ(again.txtText[6]->text(), "BANQUE");
    EXPECT_EQ(again.txtRibPL->text(), "20041 01005 05000123456 94");
    EXPECT_TRUE(again.OptVpn->value(1));
    EXPECT_TRUE(again.chkModifiablePL->isChecked());
    EXPECT_FALSE(again.chkModifiableOY->isChecked());
    // The stored row passes the whole check.
    EXPECT_TRUE(checkSettings().isEmpty());

    // A restart shows the stored settings too.
    forms::unloadAll<frmParamRef, frmListOrdre>();
    // Deleting both windows before start() makes the restart load from the table.
    flushDeletes();
    start();
    EXPECT_EQ(window().txtReperGener->text(), folder.path() + "/");
    EXPECT_EQ(window().txtSirenOY->text(), kSirenB);
}

// As in the old runtime, the save writes the transfer mode, which puts the row in edit even
// unchanged: a save right after opening stores the row and closes the window.
TEST_F(Settings, ASaveWithoutAnyChangeStoresTheRowAndCloses) {
    // A sound row already stored, so the window opens with no edit in progress.
    storeSettings(soundSettings(folder.path() + "/"));
    start();
    frmParamRef& f = window();
    // Nothing is in edit before the click.
    ASSERT_EQ(f.datPrimaryRS->editMode(), EditMode::None);
    ASSERT_TRUE(showActive(&f));
    dialogs.messages.clear();
    clickSave();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << messageAt(0).toStdString();
    EXPECT_FALSE(frmParamRef::isLoaded());
    EXPECT_FALSE(f.isVisible());
    // Even an unchanged save commits and leaves no transaction open.
    EXPECT_EQ(Session::current().dfwConn->transactionLevel(), 0);
    const auto rows = storedRows({"modeTransfert", "radicalRef"});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toText(), "VPN");
    EXPECT_EQ(rows[0][1].toText(), "REF");
}

// Each "Pays :" caption names its box for a screen reader: the box is its buddy and its sibling,
// where readers look for the label of a field. The window stands 100 twips from the corner of
// the work area, to the nearest pixel, and fits a screen of 1024 by 768 pixels from there.
TEST_F(Settings, TheCountryBoxesAreTheBuddiesOfTheirLabelsAndTheWindowSitsAtItsPlace) {
    start();
    frmParamRef& f = window();
    // Each country box must have exactly one caption among lblLabels that names it.
    for (forms::TextBox* box : f.txtPays) {
        QLabel* caption = nullptr;
        for (QLabel* l : f.lblLabels)
            if (l->buddy() == box) caption = l;
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), "Pays :");
        // Same parent, which is where readers look for a field's label.
        EXPECT_EQ(caption->parentWidget(), box->parentWidget());
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(reader, nullptr);
        bool labelled = false;
        // Qt's accessibility relations must list the caption as the box's Label.
        for (const auto& [other, relation] : reader->relations(QAccessible::Label))
            labelled = labelled || other->object() == caption;
        EXPECT_TRUE(labelled);
    }
    const QRect area = Screen::workArea();
    // Position compared in twips, allowing half a pixel either way for rounding.
    EXPECT_LE(std::abs(f.leftTwips() - (area.left() + 100)), kTwipsPerPixel / 2);
    EXPECT_LE(std::abs(f.topTwips() - (area.top() + 100)), kTwipsPerPixel / 2);
    // Right and bottom frame edges stay inside a 1024 by 768 screen measured from the work area's
    // corner.
    EXPECT_LE(f.frameGeometry().right() - area.left(), 1024 - 1);
    EXPECT_LE(f.frameGeometry().bottom() - area.top(), 768 - 1);
}

// A write refused by the database reports the error twice, keeps the window, the typing and the
// edit, and stores nothing.
TEST_F(Settings, ASaveTheDatabaseRefusesLosesNeitherTheRowNorTheTyping) {
    storeSettings(soundSettings(folder.path() + "/"));
    start();
    frmParamRef& f = window();
    type(f.txtText[6], "nouvelle banque");
    const ConnectionPtr main = Session::current().dfwConn;
    // From here every write on every connection fails with this access error.
    Connection::failWritesEverywhere(VbError(err::AccessDenied, "Vorna.db", "Le fichier est en lecture seule."));
    dialogs.messages.clear();
    clickSave();
    // One data-error message, then a second one carrying the same text with the error number in
    // its title.
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages[0].text, "Erreur -2147467259 : Le fichier est en lecture seule.");
    EXPECT_EQ(dialogs.messages[0].title, "Erreur de données");
    EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.messages[1].text, "Le fichier est en lecture seule.");
    EXPECT_EQ(dialogs.messages[1].title, "Erreur : -2147467259");
    EXPECT_TRUE(frmParamRef::isLoaded());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.txtText[6]->text(), "NOUVELLE BANQUE");
    // The edit is still in progress, so the same Save can be tried again.
    EXPECT_EQ(f.datPrimaryRS->editMode(), EditMode::InProgress);
    EXPECT_EQ(main->transactionLevel(), 0);
    // Neither the main connection nor the row's own is left inside a transaction.
    EXPECT_EQ(f.datPrimaryRS->connection()->transactionLevel(), 0);
    // The table still holds the old institution name.
    EXPECT_EQ(storedRows({"identPL1"})[0][0].toText(), "BANQUE");

    // Once the database takes writes again, the same typing is stored.
    Connection::clearAllWriteFaults();
    // With the faults cleared, the retried Save passes and stores the kept typing.
    dialogs.messages.clear();
    clickSave();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(storedRows({"identPL1"})[0][0].toText(), "NOUVELLE BANQUE");
}

// A new row refused by the database stays in Add mode with its typing, and nothing is stored.
TEST_F(Settings, AFirstRowRefusedByTheDatabaseStaysPending) {
    start();
    frmParamRef& f = window();
    fillSound();
    Connection::failWritesEverywhere(VbError(err::DatabaseError, "Vorna.db", "Disque plein."));
    clickSave();
    // Exactly one data-error message is shown.
    EXPECT_EQ(dialogs.titles().filter("Erreur de données").size(), 1);
    // Still a pending new row, not a stored one.
    EXPECT_EQ(f.datPrimaryRS->editMode(), EditMode::Add);
    EXPECT_EQ(f.txtReperGener->text(), folder.path() + "/");
    EXPECT_TRUE(storedRows({"idUniq"}).isEmpty());
    EXPECT_EQ(Session::current().dfwConn->transactionLevel(), 0);
}

TEST_F(Settings, ATransactionLeftOpenIsReportedAndTheSaveGoesOn) {
    // A stored row, so the save updates rather than adds.
    storeSettings(soundSettings(folder.path() + "/"));
    start();
    frmParamRef& f = window();
    type(f.txtRadicalRef, "neuf");
    const ConnectionPtr main = Session::current().dfwConn;
    // A transaction opened outside the save is reported, and the save still completes.
    main->beginTrans();
    dialogs.messages.clear();
    clickSave();
    ASSERT_GE(dialogs.messages.size(), 1);
    // The first message reports the transaction problem.
    EXPECT_EQ(dialogs.messages[0].text,
              "Une erreur de transaction est apparue, veuillez quitter l'application puis relancer et vérifier les "
              "opérations qui viennent d'être faites");
    EXPECT_EQ(dialogs.messages[0].title, "Erreur avec les données");
    EXPECT_EQ(main->transactionLevel(), 0);  // the older one was committed by the save
    EXPECT_FALSE(frmParamRef::isLoaded());
    EXPECT_EQ(storedRows({"radicalRef"})[0][0].toText(), "NEUF");
}

// Closing with edits asks Yes/No: No keeps the window and the typing, Yes closes and drops the
// edit.
TEST_F(Settings, ClosingWithEditsAsksAndNoKeepsThem) {
    storeSettings(soundSettings(folder.path() + "/"));
    start();
    frmParamRef& f = window();
    type(f.txtText[7], "2 rue");
    // The next question gets No.
    dialogs.answer(MsgAnswer::No);
    QTest::mouseClick(f.cmdClose, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].text, "Souhaitez-vous fermer l'écran sans effectuer de modification ?");
    EXPECT_EQ(dialogs.messages[0].title, "Fermeture sans modification");
    EXPECT_EQ(dialogs.messages[0].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(frmParamRef::isLoaded());
    EXPECT_EQ(f.txtText[7]->text(), "2 RUE");

    // Yes closes; the stored row and a reloaded window both still show the old address.
    dialogs.answer(MsgAnswer::Yes);
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(frmParamRef::isLoaded());
    EXPECT_EQ(storedRows({"identPL2"})[0][0].toText(), "1 RUE");
    EXPECT_EQ(window().txtText[7]->text(), "1 RUE");

    // No edit: no question.
    dialogs.messages.clear();
    // With no edit, the unload asks nothing.
    EXPECT_TRUE(window().unload());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Other windows read the boxes as typed, but no path can store a value the check refuses.
TEST_F(Settings, UnsavedEditsAreNeverStoredBehindTheChecksBack) {
    storeSettings(soundSettings(folder.path() + "/"));
    start();
    frmParamRef& f = window();
    // A folder without its trailing slash, which the check refuses.
    type(f.txtReperGener, "sans/slash");
    // Other windows read the boxes as they stand...
    EXPECT_EQ(settingsGenerationFolder(nullptr), "sans/slash");
    // ...but a move of the recordset cannot store what the check has not passed.
    EXPECT_THROW(f.datPrimaryRS->moveFirst(), VbError);
    // The stored folder is unchanged, and no data-error message was shown.
    EXPECT_EQ(storedRows({"reperGener"})[0][0].toText(), folder.path() + "/");
    EXPECT_TRUE(dialogs.titles().filter("Erreur de données").isEmpty());
}

// The folder picker opens on the box's text, fills box and recordset, and changes nothing on
// cancel or on a folder too long.
TEST_F(Settings, TheFolderPickerFillsTheBoxAndACancelChangesNothing) {
    start();
    frmParamRef& f = window();
    type(f.txtReperGener, "/depart/");
    // Scripted answer for the next folder dialog.
    dialogs.answerFolder(QString("/srv/ordres/"));
    QTest::mouseClick(f.cmdRepert, Qt::LeftButton);
    // The picker was asked once, starting from the typed folder.
    EXPECT_EQ(dialogs.folderRequests, QStringList{"/depart/"});
    EXPECT_EQ(f.txtReperGener->text(), "/srv/ordres/");
    EXPECT_EQ(f.datPrimaryRS->value("reperGener").toText(), "/srv/ordres/");

    // nullopt stands for a cancelled dialog.
    dialogs.answerFolder(std::nullopt);
    QTest::mouseClick(f.cmdRepert, Qt::LeftButton);
    EXPECT_EQ(f.txtReperGener->text(), "/srv/ordres/");
    // A folder longer than the column takes is no folder: nothing changes.
    dialogs.answerFolder("/" + QString(300, u'a') + "/");
    // 302 characters exceed the box's 255, so the answer is ignored without a message.
    QTest::mouseClick(f.cmdRepert, Qt::LeftButton);
    EXPECT_EQ(f.txtReperGener->text(), "/srv/ordres/");
    EXPECT_EQ(f.datPrimaryRS->value("reperGener").toText(), "/srv/ordres/");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(Settings, TheCountryButtonsUseTheListAndKeepTheCodeOnCancel) {
    start();
    frmParamRef& f = window();
    // The institution country, from which the list must open.
    type(f.txtPays[1], "fr");
    QString openedOn;
    // Runs when a modal form opens; for the country list it records the current code, moves down
    // one row and confirms.
    forms::Form::ModalHook = [&](forms::Form& w) {
        if (&w != &frmLstPays::instance()) return;
        frmLstPays& l = frmLstPays::instance();
        openedOn = l.MSHFlexGrid1->textMatrix(l.MSHFlexGrid1->row(), 0);
        QTest::keyClick(l.MSHFlexGrid1, Qt::Key_Down);
        QTest::keyClick(l.MSHFlexGrid1, Qt::Key_Return);
    };
    QTest::mouseClick(f.cmdPays[1], Qt::LeftButton);
    // The list opened positioned on the box's code.
    EXPECT_EQ(openedOn, "FR");
    const QString chosen = f.txtPays[1]->text();
    EXPECT_NE(chosen, "FR");
    EXPECT_EQ(chosen.size(), 2);
    // The chosen code goes to the paysPL field as well.
    EXPECT_EQ(f.datPrimaryRS->value("paysPL").toText(), chosen);
    EXPECT_EQ(f.focusWidget(), f.txtPays[1]);
    EXPECT_EQ(f.activeControl(), f.txtPays[1]);

    // Escape cancels the list.
    forms::Form::ModalHook = [](forms::Form& w) {
        if (&w == &frmLstPays::instance()) QTest::keyClick(frmLstPays::instance().MSHFlexGrid1, Qt::Key_Escape);
    };
    QTest::mouseClick(f.cmdPays[0], Qt::LeftButton);
    // On cancel the empty customer country stays empty and blank in the recordset.
    EXPECT_EQ(f.txtPays[0]->text(), "");
    EXPECT_TRUE(f.datPrimaryRS->value("paysOY").isBlank());
}

// The gate shows the window on the failing field without modality; the menu shows it modally only
// when it is hidden.
TEST_F(Settings, TheGateShowsTheWindowOnTheFailingFieldAndTheMenuShowsItModally) {
    start();
    frmParamRef& f = window();
    // With nothing filled, the mode rule fails first.
    EXPECT_FALSE(checkSettingsAndFocus());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.windowModality(), Qt::NonModal);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Veuiller renseigner le mode"));

    // After CFT is chosen, the partner rule fails, and the gate moves the cursor from the prefix
    // box to Txtpart.
    QTest::mouseClick(f.OptCft->button(0), Qt::LeftButton);
    forms::giveFocus(f.txtRadicalRef);
    EXPECT_FALSE(checkSettingsAndFocus());
    EXPECT_EQ(f.activeControl(), f.Txtpart);

    // Already open: the menu brings it forward instead of showing it again.
    bool wentModal = false;
    // Any modal show would set the flag; already visible, none must happen.
    forms::Form::ModalHook = [&](forms::Form&) { wentModal = true; };
    showSettingsWindow();
    EXPECT_FALSE(wentModal);

    f.hide();
    // Hidden again, the window must be shown application-modal; the hook hides it so the test can
    // go on.
    forms::Form::ModalHook = [&](forms::Form& w) {
        wentModal = w.windowModality() == Qt::ApplicationModal;
        w.hide();
    };
    showSettingsWindow();
    EXPECT_TRUE(wentModal);

    // Sound settings: the gate says so and shows nothing.
    forms::Form::ModalHook = nullptr;
    // Once filled and hidden, the gate passes without a message and keeps the window hidden.
    fillSound();
    f.hide();
    dialogs.messages.clear();
    EXPECT_TRUE(checkSettingsAndFocus());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_FALSE(f.isVisible());
}

TEST_F(Settings, TheStartUpReadsTheGenerationFolderFromTheWindowAndDuplicateRowsAreReported) {
    // A folder that does not exist, plus a second row added straight into the table.
    storeSettings(soundSettings("/dossier/absent/"));
    folder.openWorking()->execute("INSERT INTO ParamRef (idUniq, radicalRef) VALUES (2, 'AUTRE')");
    frmListOrdre& main = start();
    // First the duplicate report, then the settings report about the folder.
    ASSERT_EQ(dialogs.messages.size(), 2);
    const ScriptedDialogs::Message& duplicate = dialogs.messages[0];
    EXPECT_EQ(duplicate.text, "Erreur de doublon de propriété");
    EXPECT_EQ(duplicate.title, "Erreur incompréhensible");
    EXPECT_EQ(duplicate.icon, MsgIcon::Critical);
    EXPECT_EQ(duplicate.buttons, MsgButtons::OK);
    // The start-up goes on: the folder of the first row is looked up, and it ends.
    EXPECT_EQ(dialogs.messages[1].title, "Paramétrage incorrect");
    EXPECT_TRUE(main.startupDone());
    // The window shows the first row, idUniq 1, not the second.
    EXPECT_EQ(window().txtRadicalRef->text(), "REF");  // the first row
}

// A partner stored by another tool may hold what no key lets in: the box shows the row's value
// whole, and the check refuses it on the partner's box.
TEST_F(Settings, AStoredPartnerHoldingALineBreakIsJudgedAsStored) {
    // The sound row with mode CFT and a partner ending in a line feed, which no key can type.
    TempStartFolder::Fields row = soundSettings(folder.path() + "/");
    for (auto& [name, value] : row)
        if (name == "modeTransfert" || name == "partCft") value = Value(name == "partCft" ? "ABCDEFGH\n" : "CFT");
    storeSettings(row);
    start();
    frmParamRef& f = window();
    // The box shows the stored value whole, line feed included.
    EXPECT_EQ(f.Txtpart->text(), "ABCDEFGH\n");
    dialogs.messages.clear();
    EXPECT_FALSE(checkSettingsAndFocus());
    // Exactly one message, the control-character refusal.
    EXPECT_EQ(dialogs.texts(), QStringList{"Votre partenaire CFT ne doit contenir ni saut de ligne ni caractère de contrôle"});
    EXPECT_EQ(f.activeControl(), f.Txtpart);
}

// A table that cannot be read leaves the window loaded with its recordset closed and one "Load
// form : " message.
TEST_F(Settings, AnUnreadableTableLeavesTheWindowLoadedAsFarAsItGot) {
    storeSettings(soundSettings(folder.path() + "/"));
    start();
    // The window is removed and deleted so the next window() loads it anew.
    forms::unloadAll<frmParamRef>();
    flushDeletes();
    // The table the window reads no longer exists under its name.
    Session::current().dfwConn->execute("ALTER TABLE ParamRef RENAME TO ParamRefAncien");
    dialogs.messages.clear();
    frmParamRef& f = window();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Load form : "));
    // That message carries an empty title.
    EXPECT_EQ(dialogs.messages[0].title, "");
    EXPECT_TRUE(frmParamRef::isLoaded());
    EXPECT_FALSE(f.datPrimaryRS->isOpen());
    // Such a half-loaded window still unloads.
    EXPECT_TRUE(f.unload());
}
