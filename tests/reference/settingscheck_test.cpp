/*
 * Tests judgeSettings, the rule-by-rule check behind the settings window, on SettingsScreen values
 * built in memory, and ribInGroups, which formats the institution's RIB. The Judge fixture passes
 * a country lookup that accepts only FR and DE and records each code asked, so tests can see
 * whether the country rules ran and in what order. A verdict carries the name of the first failing
 * rule (empty when all pass) and its messages. sound() is a passing baseline, and each test breaks
 * one field of it or of withoutCustomer().
 */
#include <gtest/gtest.h>

#include "reference/frmparamref.h"
#include "reference/reference_support.h"
#include "reference/settingscheck.h"

using namespace vorna;
using vorna::test::kRibA;
using vorna::test::kRibB;
using vorna::test::kSirenA;
using vorna::test::kSirenB;

namespace {

// Hints added to messages: HINT1 for one field, HINT2 for several.
const QString HINT1 = QStringLiteral("Saisissez cette information dans l'écran de paramètrage.");
const QString HINT2 = QStringLiteral("Saisissez ces informations dans l'écran de paramètrage.");
const QString kTitle = QStringLiteral("Erreur de paramètrage");
// Unaccented title, used by the transfer-mode and partner-length rules.
const QString kTitlePlain = QStringLiteral("Erreur de parametrage");

// Settings that pass every rule: CFT with a partner, a customer and an institution.
SettingsScreen sound() {
    SettingsScreen s;
    s.cft = true;
    s.part = "PART";
    s.ribOY = kRibA;
    // Index 0 is unused, 1 to 5 are the customer, 6 to 10 the institution; 3 and 8 are the second
    // address lines.
    s.text = {"", "CLIENT", "2 AVENUE", "", "69001", "LYON", "BANQUE", "1 RUE", "", "75001", "PARIS"};
    s.paysOY = "FR";
    s.sirenCustomer = kSirenA;
    // The institution RIB as the box shows it, in groups.
    s.ribPL = "20041 01005 05000123456 94";
    s.paysPL = "DE";
    s.sirenInstitution = kSirenB;
    s.reperGener = "/srv/ordres/";
    return s;
}

// The customer block left empty.
SettingsScreen withoutCustomer() {
    SettingsScreen s = sound();
    s.ribOY.clear();
    // Customer name, both address lines, postal code and city.
    for (int i = 1; i <= 5; ++i) s.text[size_t(i)].clear();
    s.paysOY.clear();
    s.sirenCustomer.clear();
    return s;
}

class Judge : public ::testing::Test {
protected:
    SettingsVerdict judge(const SettingsScreen& s) {
        // Every country code the judge asks about is recorded in asked, in order.
        return judgeSettings(s, [this](const QString& code) {
            asked << code;
            // Only FR and DE count as valid.
            return code == "FR" || code == "DE";
        });
    }
    // One message: its name, text and title.
    void expectOne(const SettingsScreen& s, const QString& name, const QString& text, const QString& title = kTitle) {
        const SettingsVerdict v = judge(s);
        EXPECT_EQ(v.name, name);
        // A wrong count stops the test, so messages[0] is never read when it is absent.
        ASSERT_EQ(v.messages.size(), 1) << name.toStdString();
        EXPECT_EQ(v.messages[0].text, text);
        EXPECT_EQ(v.messages[0].title, title);
    }
    QStringList asked;
};

}  // namespace

TEST_F(Judge, SoundSettingsPassSilently) {
    const SettingsVerdict v = judge(sound());
    EXPECT_EQ(v.name, "");
    EXPECT_TRUE(v.messages.isEmpty());
    // The customer's country is asked before the institution's.
    EXPECT_EQ(asked, (QStringList{"FR", "DE"}));
    // An absent customer block also passes.
    EXPECT_EQ(judge(withoutCustomer()).name, "");
}

TEST_F(Judge, TheTransferModeComesFirstEvenWithEverythingEmpty) {
    // An empty screen stops at the mode, before any other rule.
    expectOne(SettingsScreen{}, "Transfert",
              "Veuiller renseigner le mode de Tranfert de fichier dans l'ecran de paramétrage", kTitlePlain);
    // No country was asked, since the judge stopped at the mode.
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(Judge, TheCftPartnerNeedsFourCharactersOnOneLineAndVpnIgnoresIt) {
    SettingsScreen s = sound();
    s.part.clear();
    expectOne(s, "PartCft", "Votre partenaire CFT doit obligatoirement etre servi");
    s.part = "ABC";
    expectOne(s, "PartCft", "votre part CFT est incorrect: 4 caractères minimum sont nécessaires", kTitlePlain);
    s.part = "A\nB";  // the length comes first
    expectOne(s, "PartCft", "votre part CFT est incorrect: 4 caractères minimum sont nécessaires", kTitlePlain);
    s.part = "ABCD";
    EXPECT_EQ(judge(s).name, "");
    // Whatever would break or garble the partner's descriptor line, wherever it stands; not its
    // neighbours (the blank, the tilde, the no-break space, accented letters).
    const std::pair<QString, const char*> sets[] = {{QString::fromUtf16(u"\t\n\r\x1F\x7F\x80\x9F\u2028\u2029"), "PartCft"},
                                                    {QString::fromUtf16(u" ~\xA0\xC9"), ""}};
    // Each character is tried at the start, in the middle and at the end of a valid four-letter
    // partner.
    for (const auto& [characters, name] : sets)
        for (const QChar c : characters)
            for (const QString& part : {c + QStringLiteral("ABCD"), "AB" + QString(c) + "CD", QStringLiteral("ABCD") + c}) {
                s.part = part;
                EXPECT_EQ(judge(s).name, name) << int(c.unicode());
            }
    // A carriage return in the middle fails with the control-character message, not the length
    // one.
    s.part = "AB\rCD";
    expectOne(s, "PartCft", "Votre partenaire CFT ne doit contenir ni saut de ligne ni caractère de contrôle");
    s.cft = false;
    s.vpn = true;
    // Under VPN neither a short partner nor one with a line break is checked.
    for (const QString& part : {QStringLiteral("A"), QStringLiteral("AB\r\nCD")}) {
        s.part = part;
        EXPECT_EQ(judge(s).name, "");
    }
}

TEST_F(Judge, AGivenCustomerMustBeWholeAndValid) {
    SettingsScreen s = sound();
    s.ribOY = "30004 00550 00010047501 05";  // judged without its blanks
    EXPECT_EQ(judge(s).name, "");
    // 22 and 24 characters both fail the length rule.
    for (const QString& rib : {kRibA.left(22), kRibA + "1"})  {
        s.ribOY = rib;
        expectOne(s, "OYRib", "La saisie d'un RIB correct de 23 caractères est obligatoire !\r" + HINT1);
    }
    // 23 characters with a wrong key.
    s.ribOY = kRibA.left(21) + "06";
    expectOne(s, "OYRib", "La clé RIB du client donneur d'ordre n'est pas valide !\r" + HINT1);
    s = sound();
    s.text[3].clear();  // the second address line may stay empty
    EXPECT_EQ(judge(s).name, "");
    for (int i : {1, 2, 4, 5}) {
        s = sound();
        // A field of blanks counts as empty here.
        s.text[size_t(i)] = "   ";
        expectOne(s, "OYAdresse",
                  "La saisie des coordonnées (Nom et adresse) du client donneur d'ordre est obligatoire ! \r" + HINT2);
    }
    s = sound();
    const QString countryMessage =
        "La saisie d'un code pays valide pour le client donneur d'ordre est obligatoire !\r" + HINT1;
    // Blanks, an unknown code, lower case and a trailing blank are all refused.
    for (const QString& country : {QString("  "), QString("XX"), QString("fr"), QString("FR ")}) {
        s.paysOY = country;
        expectOne(s, "OYPays", countryMessage);
    }
}

TEST_F(Judge, NoCustomerLeavesEveryCustomerFieldEmptyOneMessageEach) {
    SettingsScreen s = withoutCustomer();
    s.text[1] = "NOM";
    s.text[5] = " ";  // blanks count as filled
    const SettingsVerdict v = judge(s);
    // The failure is named OYRib, the customer RIB, though the messages are about other fields.
    EXPECT_EQ(v.name, "OYRib");
    ASSERT_EQ(v.messages.size(), 2);
    // Every message of this rule ends with this same tail.
    const QString tail = "\r\n\r\nS'il y a un client donneur d'ordre assurez-vous que les champs de saisie soient tous servis.";
    EXPECT_EQ(v.messages[0].text, "S'il n'y a pas de client donneur d'ordre la zone de saisie du nom doit être vide. !" + tail);
    EXPECT_EQ(v.messages[1].text,
              "S'il n'y a pas de client donneur d'ordre la zone de saisie de la ville doit être vide. !" + tail);
    EXPECT_EQ(v.messages[1].title, kTitle);

    s = withoutCustomer();
    s.text = {"", "N", "A1", "A2", "CP", "V", "", "", "", "", ""};
    s.paysOY = "FR";
    s.sirenCustomer = "1";
    s.ribOY = "   ";  // a RIB of blanks is no RIB
    const SettingsVerdict all = judge(s);
    // Seven filled fields give seven messages, in field order.
    ASSERT_EQ(all.messages.size(), 7);
    const char* what[] = {"du nom", "de l'adresse (première ligne)", "de l'adresse (seconde ligne)", "du code postal",
                          "de la ville", "du pays", "du SIREN"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(all.messages[i].text, QStringLiteral("S'il n'y a pas de client donneur d'ordre la zone de saisie ") +
                                            QString::fromUtf8(what[i]) + " doit être vide. !" + tail);
    EXPECT_TRUE(asked.isEmpty());  // the institution's tests never ran
}

TEST_F(Judge, TheInstitutionIsRequired) {
    SettingsScreen s = withoutCustomer();
    s.ribPL = "   ";  // what the box shows once left empty
    expectOne(s, "PLRib", "La saisie du RIB de l'établissement donneur d'ordre est obligatoire !\r" + HINT1);
    // 24 characters.
    s.ribPL = kRibB + "9";
    expectOne(s, "PLRib", "La saisie d'un RIB correct de 23 caractères est obligatoire !\r" + HINT1);
    // 23 characters with a wrong key.
    s.ribPL = kRibB.left(21) + "95";
    expectOne(s, "PLRib", "La clé RIB de l'établissement donneur d'ordre n'est pas valide !\r" + HINT1);
    // Name, first address line, postal code and city are mandatory.
    for (int i : {6, 7, 9, 10}) {
        s = withoutCustomer();
        s.text[size_t(i)].clear();
        expectOne(s, "PLAdresse",
                  "La saisie des coordonnées (Nom et adresse) de l'établissement donneur d'ordre est obligatoire ! \r" +
                      HINT2);
    }
    s = withoutCustomer();
    // The institution's second address line may stay empty.
    s.text[8].clear();
    EXPECT_EQ(judge(s).name, "");
    // BE is not in the lookup's list.
    s.paysPL = "BE";
    expectOne(s, "PLPays",
              "La saisie d'un code pays valide pour l'établissement donneur d'ordre est obligatoire !\r" + HINT1);
}

TEST_F(Judge, TheCustomerIsNotTheInstitutionItself) {
    SettingsScreen s = sound();
    // Matches the institution's "BANQUE" once its surrounding blanks are ignored.
    s.text[1] = "  BANQUE ";
    expectOne(s, "OYRib",
              "Si le client donneur d'ordre est aussi l'établissement donneur d'ordre, \r"
              "le client donneur d'ordre ne doit pas être saisi !");
}

TEST_F(Judge, TheFolderEndsWithASlashWhetherOrNotItExists) {
    SettingsScreen s = sound();
    const QString message = "La saisie d'un répertoire de génération est oblifgatoire !\r"
                            "Ce nom de répertoire devant se terminer par un slash (/)\r" + HINT1;
    // Empty, no final slash, and a final backslash are all refused.
    for (const QString& folder : {QString(), QString("/srv/ordres"), QString("C:\\ORDRES\\")}) {
        s.reperGener = folder;
        expectOne(s, "Repertoire", message);
    }
    s.reperGener = "/nulle/part/  ";  // trimmed before the test; never looked up
    EXPECT_EQ(judge(s).name, "");
}

TEST_F(Judge, SirensAreOptionalButCheckedTheInstitutionsFirst) {
    SettingsScreen s = sound();
    s.sirenInstitution.clear();
    s.sirenCustomer.clear();
    EXPECT_EQ(judge(s).name, "");
    // Both SIRENs are wrong; the institution's is reported first.
    s.sirenInstitution = "552100555";
    s.sirenCustomer = "732829321";
    expectOne(s, "SirenEDO", "Le numéro SIREN de l'établissement donneur d'ordre est incorrect !");
    // With the institution's fixed, the customer's is reported.
    s.sirenInstitution = kSirenB;
    expectOne(s, "SirenCDO", "Le numéro SIREN du client donneur d'ordre est incorrect !");
}

TEST(RibDisplay, GroupsTheInstitutionsRib) {
    // 23 digits become groups of 5, 5, 11 and 2.
    EXPECT_EQ(ribInGroups("20041010050500012345694"), "20041 01005 05000123456 94");
    // Blanks already present are dropped and the digits regrouped.
    EXPECT_EQ(ribInGroups(" 20041 0100505000123 45694 "), "20041 01005 05000123456 94");
    // Empty input and blanks alone both give three blanks, the separators.
    EXPECT_EQ(ribInGroups(""), "   ");
    EXPECT_EQ(ribInGroups("   "), "   ");
    // Seven digits fill the first group and part of the second; the separators stay.
    EXPECT_EQ(ribInGroups("2004101"), "20041 01  ");
    // More than a RIB: nothing typed is dropped, and the check then refuses the length.
    EXPECT_EQ(ribInGroups("200410100505000123456949"), "200410100505000123456949");
}
