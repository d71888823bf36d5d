/*
 * Checks the settings window's fields against a fixed sequence of rules and reports the first
 * failing setting by name. checkSettings copies each frmParamRef field into a SettingsScreen. It
 * then passes that snapshot to judgeSettings, along with a country lookup backed by frmLstPays,
 * shows every message returned and answers the name. A caller can hand that name to focusSetting
 * to select and focus the matching text box. judgeSettings reads no window, so its outcome depends
 * only on the snapshot and the isCountry callback.
 */
#include "reference/settingscheck.h"

#include "orderentry/modrules.h"
#include "orderentry/modtp.h"
#include "platform/dialogs.h"
#include "platform/forms/focus.h"
#include "platform/text/blanks.h"
#include "reference/frmlstpays.h"
#include "reference/frmparamref.h"

namespace vorna {

namespace {

const QString CR = QStringLiteral("\r");
const QString CRLF = QStringLiteral("\r\n");
const QString HINT1 = QStringLiteral("Saisissez cette information dans l'écran de paramètrage.");
const QString HINT2 = QStringLiteral("Saisissez ces informations dans l'écran de paramètrage.");
// Two titles: the transfer-mode and partner-length messages have always had theirs without
// the accent.
const QString kTitlePlain = QStringLiteral("Erreur de parametrage");
const QString kTitle = QStringLiteral("Erreur de paramètrage");

// Removes only the space character from this copy, not tabs or other blanks: " 1234 5 " becomes
// "12345", so a RIB typed in groups is measured by its characters alone.
QString withoutBlanks(QString s) { return s.remove(u' '); }

// Builds a verdict that stops the check with a single message, titled with the accented title
// unless the caller passes another.
SettingsVerdict stop(const QString& name, const QString& text, const QString& title = kTitle) {
    return SettingsVerdict{name, {SettingsMessage{text, title}}};
}

}  // namespace

// Below 0x20 catches C0 characters such as CR, LF and tab, 0x7F to 0x9F catches DEL and C1, and
// the last two are the line and paragraph separators; an empty string answers false.
bool holdsControlCharacter(QStringView s) {
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029) return true;
    }
    return false;
}

QString partnerControlCharacterText() {
    return QStringLiteral("Votre partenaire CFT ne doit contenir ni saut de ligne ni caractère de contrôle");
}

SettingsVerdict judgeSettings(const SettingsScreen& s, const std::function<bool(const QString&)>& isCountry) {
    // 1 to 3: the transfer mode and the CFT partner, which must fit its descriptor line.
    if (!s.cft && !s.vpn)
        return stop(QStringLiteral("Transfert"),
                    QStringLiteral("Veuiller renseigner le mode de Tranfert de fichier dans l'ecran de paramétrage"),
                    kTitlePlain);
    // The partner rules run only when CFT is chosen, so a VPN-only setup skips them; the empty
    // test comes first so an empty partner gets its own message rather than the length one.
    if (s.cft && s.part.isEmpty())
        return stop(QStringLiteral("PartCft"), QStringLiteral("Votre partenaire CFT doit obligatoirement etre servi"));
    // size() counts UTF-16 units: "ABC" fails here, "ABCD" passes.
    if (s.cft && s.part.size() < 4)
        return stop(QStringLiteral("PartCft"),
                    QStringLiteral("votre part CFT est incorrect: 4 caractères minimum sont nécessaires"), kTitlePlain);
    // Written by another tool or an older version, the partner may hold what no key lets in.
    if (s.cft && holdsControlCharacter(s.part)) return stop(QStringLiteral("PartCft"), partnerControlCharacterText());

    // 4 and 5: a customer given is given whole; none given leaves every customer field empty.
    const QString r = withoutBlanks(s.ribOY);
    // A RIB made only of spaces empties to "" and is treated as no customer at all, sending the
    // check to the else branch.
    if (!r.isEmpty()) {
        // The length is taken after spaces are removed, so a 26-character entry with three spaces
        // passes this test.
        if (r.size() != 23)
            return stop(QStringLiteral("OYRib"),
                        QStringLiteral("La saisie d'un RIB correct de 23 caractères est obligatoire !") + CR + HINT1);
        if (!isValidRib(r))
            return stop(QStringLiteral("OYRib"),
                        QStringLiteral("La clé RIB du client donneur d'ordre n'est pas valide !") + CR + HINT1);
        // Name, first address line, postcode and city are required; the second address line
        // (text[3]) is optional, and trimming makes a field of blanks count as empty.
        for (int i : {1, 2, 4, 5})
            if (trimBlanks(s.text[size_t(i)]).isEmpty())
                return stop(QStringLiteral("OYAdresse"),
                            QStringLiteral("La saisie des coordonnées (Nom et adresse) du client donneur d'ordre est "
                                           "obligatoire ! ") + CR + HINT2);
        // The short-circuit means isCountry is asked only for a non-blank code.
        if (trimBlanks(s.paysOY).isEmpty() || !isCountry(s.paysOY))
            return stop(QStringLiteral("OYPays"),
                        QStringLiteral("La saisie d'un code pays valide pour le client donneur d'ordre est "
                                       "obligatoire !") + CR + HINT1);
    } else {
        const QString tail = CRLF + CRLF +
                             QStringLiteral("S'il y a un client donneur d'ordre assurez-vous que les champs de saisie "
                                            "soient tous servis.");
        const QString lead = QStringLiteral("S'il n'y a pas de client donneur d'ordre la zone de saisie ");
        const std::pair<const QString*, QString> fields[] = {
            {&s.text[1], QStringLiteral("du nom")},
            {&s.text[2], QStringLiteral("de l'adresse (première ligne)")},
            {&s.text[3], QStringLiteral("de l'adresse (seconde ligne)")},
            {&s.text[4], QStringLiteral("du code postal")},
            {&s.text[5], QStringLiteral("de la ville")},
            {&s.paysOY, QStringLiteral("du pays")},
            {&s.sirenCustomer, QStringLiteral("du SIREN")},
        };
        SettingsVerdict v;
        // Every filled field has its own message (a field of blanks counts as filled).
        for (const auto& [text, what] : fields) {
            // Unlike the rules above, this test does not trim, so a field holding a single space
            // still produces a message.
            if (text->isEmpty()) continue;
            // Every message names OYRib, so focus goes to the customer RIB box, not to the filled
            // field.
            v.name = QStringLiteral("OYRib");
            v.messages << SettingsMessage{lead + what + QStringLiteral(" doit être vide. !") + tail, kTitle};
        }
        // The name is set only when at least one field was filled; with, say, the name and city
        // filled the verdict carries two messages, otherwise the check goes on to the institution.
        if (!v.name.isEmpty()) return v;
    }

    // 6: the ordering institution is required.
    const QString p = withoutBlanks(s.ribPL);
    if (p.isEmpty())
        return stop(QStringLiteral("PLRib"),
                    QStringLiteral("La saisie du RIB de l'établissement donneur d'ordre est obligatoire !") + CR + HINT1);
    if (p.size() != 23)
        return stop(QStringLiteral("PLRib"),
                    QStringLiteral("La saisie d'un RIB correct de 23 caractères est obligatoire !") + CR + HINT1);
    if (!isValidRib(p))
        return stop(QStringLiteral("PLRib"),
                    QStringLiteral("La clé RIB de l'établissement donneur d'ordre n'est pas valide !") + CR + HINT1);
    // The institution's second address line (text[8]) is optional, like the customer's.
    for (int i : {6, 7, 9, 10})
        if (trimBlanks(s.text[size_t(i)]).isEmpty())
            return stop(QStringLiteral("PLAdresse"),
                        QStringLiteral("La saisie des coordonnées (Nom et adresse) de l'établissement donneur d'ordre "
                                       "est obligatoire ! ") + CR + HINT2);
    if (trimBlanks(s.paysPL).isEmpty() || !isCountry(s.paysPL))
        return stop(QStringLiteral("PLPays"),
                    QStringLiteral("La saisie d'un code pays valide pour l'établissement donneur d'ordre est "
                                   "obligatoire !") + CR + HINT1);

    // 7: the customer is not the institution itself.
    if (trimBlanks(s.text[1]) == trimBlanks(s.text[6]))
        return stop(QStringLiteral("OYRib"),
                    QStringLiteral("Si le client donneur d'ordre est aussi l'établissement donneur d'ordre, ") + CR +
                        QStringLiteral("le client donneur d'ordre ne doit pas être saisi !"));

    // 8: file names are appended to the folder text directly.
    if (!trimBlanks(s.reperGener).endsWith(u'/'))
        return stop(QStringLiteral("Repertoire"),
                    QStringLiteral("La saisie d'un répertoire de génération est oblifgatoire !") + CR +
                        QStringLiteral("Ce nom de répertoire devant se terminer par un slash (/)") + CR + HINT1);

    // 9 and 10: the SIRENs, the institution's first.
    if (!s.sirenInstitution.isEmpty() && !isValidSiren(s.sirenInstitution))
        return stop(QStringLiteral("SirenEDO"),
                    QStringLiteral("Le numéro SIREN de l'établissement donneur d'ordre est incorrect !"));
    // An empty customer SIREN is accepted; this runs only after the institution's SIREN has
    // passed.
    if (!s.sirenCustomer.isEmpty() && !isValidSiren(s.sirenCustomer))
        return stop(QStringLiteral("SirenCDO"), QStringLiteral("Le numéro SIREN du client donneur d'ordre est incorrect !"));

    // A default verdict: empty name and no messages, meaning every rule passed.
    return {};
}

QString checkSettings() {
    frmParamRef& f = frmParamRef::instance();
    SettingsScreen s;
    s.cft = f.OptCft->value(0);
    s.vpn = f.OptVpn->value(1);
    s.part = f.Txtpart->text();
    s.ribOY = f.txtRibOY->text();
    // Only indices 1 to 10 are filled; element 0 of the snapshot stays empty and no rule reads it.
    for (int i = 1; i <= 10; ++i) s.text[size_t(i)] = f.txtText[size_t(i)]->text();
    s.paysOY = f.txtPays[0]->text();
    s.sirenCustomer = f.txtSirenPL->text();
    s.ribPL = f.txtRibPL->text();
    s.paysPL = f.txtPays[1]->text();
    s.sirenInstitution = f.txtSirenOY->text();
    s.reperGener = f.txtReperGener->text();

    // The country list is consulted only when judgeSettings reaches a country rule.
    const SettingsVerdict v =
        judgeSettings(s, [](const QString& code) { return frmLstPays::instance().findPays(code); });
    // Messages are shown one by one in the order judgeSettings added them; an empty verdict shows
    // nothing.
    for (const SettingsMessage& m : v.messages) msgBox(m.text, MsgButtons::OK, MsgIcon::Exclamation, m.title);
    // The name is the caller's only result; "" means every setting is sound.
    return v.name;
}

void focusSetting(const QString& setting) {
    frmParamRef& f = frmParamRef::instance();
    forms::TextBox* box = nullptr;
    // Address names map to the first field of each block: OYAdresse to txtText[1], PLAdresse to
    // txtText[6].
    if (setting == QLatin1String("PartCft")) box = f.Txtpart;
    else if (setting == QLatin1String("OYRib")) box = f.txtRibOY;
    else if (setting == QLatin1String("OYAdresse")) box = f.txtText[1];
    else if (setting == QLatin1String("OYPays")) box = f.txtPays[0];
    else if (setting == QLatin1String("PLRib")) box = f.txtRibPL;
    else if (setting == QLatin1String("PLAdresse")) box = f.txtText[6];
    else if (setting == QLatin1String("PLPays")) box = f.txtPays[1];
    else if (setting == QLatin1String("Repertoire")) box = f.txtReperGener;
    else if (setting == QLatin1String("SirenCDO")) box = f.txtSirenPL;
    else if (setting == QLatin1String("SirenEDO")) box = f.txtSirenOY;
    // "Transfert" and any unknown name leave box null, so nothing is selected or focused.
    if (!box) return;
    // The text is selected before focus is given, so the box takes focus with its whole text
    // selected.
    selectAllText(box);
    forms::giveFocus(box);
}

}  // namespace vorna
