/*
 * Lays out the landscape summary printed after an order file is generated: a report header with
 * the date, the file and the order count, a page header of seven column headings, one detail row
 * per order, a page footer, and a report footer of per-currency totals. The kColumns table drives
 * both the headings and the detail boxes, so a column is added or moved in one place. Each detail
 * box whose widest possible value is wider than the box gets a floor font size at which that value
 * fits. The setters fill in captions the caller only knows after generation, and totalsText lines
 * up the totals for the fixed-pitch footer label.
 */
#include "generation/rptrecapgener.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <cmath>

#include "orderentry/modrules.h"
#include "platform/dialogs.h"
#include "platform/environment.h"
#include "platform/text/widest.h"

namespace vorna {

using report::Control;

namespace {

// Every label is vertically centred whatever is passed; only the horizontal part of the alignment
// comes from `align`.
Control label(const QString& name, const QString& caption, QRect rect, double size = 8, bool bold = false,
              Qt::Alignment align = Qt::AlignLeft) {
    Control c;
    c.kind = Control::Kind::Label;
    c.name = name;
    c.caption = caption;
    c.rect = rect;
    c.fontSize = size;
    c.bold = bold;
    c.alignment = align | Qt::AlignVCenter;
    return c;
}

// A text box bound to `column` of the data source; its font size is left at the control's default.
Control field(const QString& name, const QString& column, QRect rect, Qt::Alignment align = Qt::AlignLeft) {
    Control c;
    c.kind = Control::Kind::TextBox;
    c.name = name;
    c.dataField = column;
    c.rect = rect;
    c.alignment = align | Qt::AlignVCenter;
    return c;
}

// A horizontal rule: a rectangle of zero height that runs from the left edge across `width` twips.
Control line(const QString& name, int top, int width) {
    Control c;
    c.kind = Control::Kind::Line;
    c.name = name;
    c.rect = QRect(0, top, width, 0);
    return c;
}

// The widest value a column can hold, in a font.
using Widest = qreal (*)(const QFontMetricsF& fm);

const QString kLettersDigits = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
// The reference column lets through the blank and the signs ".-+," as well as capitals and digits.
const QString kReferenceCharacters = kLettersDigits + QStringLiteral(" .-+,");

// Its length in Ordres of the widest character the order window lets into the field.
qreal widestName(const QFontMetricsF& fm) { return widestTextWidth(fm, 35, kTextCharacters); }
// Accounts count 26 characters and IBANs 34, both drawn from capitals and digits only.
qreal widestAccount(const QFontMetricsF& fm) { return widestTextWidth(fm, 26, kLettersDigits); }
qreal widestIban(const QFontMetricsF& fm) { return widestTextWidth(fm, 34, kLettersDigits); }
qreal widestReference(const QFontMetricsF& fm) { return widestTextWidth(fm, 16, kReferenceCharacters); }
// The texts the generation writes: an amount of at most 14 digits with its group blanks and
// separator (4 in all), and the order currency, " en " and the payment currency.
qreal widestAmount(const QFontMetricsF& fm) {
    // The 14 digits are measured on the digits alone and the 4 signs on blank, comma and point, so
    // the widest amount fits whichever decimal separator the region uses.
    return widestTextWidth(fm, 14, u"0123456789") + widestTextWidth(fm, 4, u" ,.");
}
qreal widestCurrencies(const QFontMetricsF& fm) {
    // Two three-letter codes and the literal " en ", as in "USD en EUR"; the codes are measured on
    // the order window's characters.
    return 2 * widestTextWidth(fm, 3, kTextCharacters) + fm.horizontalAdvance(QStringLiteral(" en "));
}

// The detail's columns (twips): left edge and width, under their headings.
struct Column {
    // heading is read as UTF-8, and box and field as Latin-1, when the controls are made.
    const char* heading;
    const char* box;
    const char* field;
    int left;
    int width;
    Qt::Alignment align;
    Widest widest;
};
constexpr int kWidth = 16110;  // landscape A4 less the margins
// The columns leave gaps of 60 to 110 twips between them; the last one ends at 15800, which leaves
// room for the state box at 15830 and the urgent box at 15950 within kWidth.
const Column kColumns[] = {
    {"Trésorerie Générale", "txtidentPL1", "identPL1", 0, 2780, Qt::AlignLeft, widestName},
    {"RIB débité", "txtribPL", "ribPL", 2850, 2500, Qt::AlignLeft, widestAccount},
    {"Compte crédité", "txtibanBE", "ibanBE", 5420, 2760, Qt::AlignLeft, widestIban},
    {"Nom du bénéficiaire", "txtidentBE1", "identBE1", 8250, 2840, Qt::AlignLeft, widestName},
    {"Montant", "txtmontant", "cMontant", 11160, 1650, Qt::AlignRight, widestAmount},
    {"Devises", "txtdevPaiement", "cDevises", 12920, 1260, Qt::AlignLeft, widestCurrencies},
    {"Référence", "txtrefInterne", "refInterne", 14240, 1560, Qt::AlignLeft, widestReference},
};

// A value wider than its column is drawn smaller, row by row, down to the size at which the
// widest value the column can hold fits: every value shows whole, the usual ones at full size.
void shrinkToTheWidest(Control& c, Widest widest) {
    // full is the widest value's width at the control's own size; when it fits, the control is
    // left unchanged, without shrinkToFit.
    const qreal full = widest(QFontMetricsF(c.twipsFont()));
    if (full <= c.rect.width()) return;
    // Example: a 2780-twip column at 8 points whose widest value measures 3300 gives 8 × 2780 /
    // 3300 ≈ 6.74, rounded down to 6.5; the loop then lowers this by quarters while it is still
    // too wide, but never below 1.
    c.shrinkToFit = true;
    // Widths grow with the size: the widest value fits about at fontSize * width / full. That
    // size, to the quarter of a point below, is checked and lowered until it fits (each size
    // measured costs the making of a font).
    c.minFontSize = std::floor(c.fontSize * c.rect.width() / full * 4) / 4;
    while (c.minFontSize > 1 && widest(QFontMetricsF(c.twipsFont(c.minFontSize))) > c.rect.width()) c.minFontSize -= 0.25;
}

}  // namespace

// The key under which addGenerFormat registers the HTML export.
const QString rptRecapGener::ExportKey = QStringLiteral("Gener");

// An HTML page with CRLF line ends: report::kTitleMarker follows the French heading inside TITLE,
// and report::kBodyMarker stands alone in an 8-point BODY.
QString rptRecapGener::pageTemplate() {
    const QString br = QStringLiteral("\r\n");
    return QStringLiteral("<HTML>") + br + QStringLiteral("<HEAD>") + br + QStringLiteral("<TITLE>") +
           QStringLiteral("Archive de génération d'ordres internationaux : ") + report::kTitleMarker +
           QStringLiteral("</TITLE>") + br + QStringLiteral("<BODY style='font-size:8.0pt'>") + br + report::kBodyMarker + br +
           QStringLiteral("</BODY>") + br + QStringLiteral("</HTML>");
}

// All sizes are in twips: 360-twip side margins and 567-twip top and bottom ones.
rptRecapGener::rptRecapGener() {
    caption = QStringLiteral("Récapitulatif du fichier d'ordres généré");
    orientation = QPageLayout::Landscape;
    margins = QMargins(360, 567, 360, 567);
    windowWidth = 16500;
    windowHeight = 11000;

    reportHeader.height = 1500;
    reportHeader.add(label(QStringLiteral("Label14"), QStringLiteral("Génération d'un fichier d'ordres internationaux"),
                           QRect(0, 0, kWidth, 400), 14, true, Qt::AlignHCenter));
    reportHeader.add(label(QStringLiteral("Label17"), QStringLiteral("Génération faite le"), QRect(0, 550, 1700, 250), 9));
    reportHeader.add(label(QStringLiteral("Label15"), QStringLiteral("%D"), QRect(1750, 550, 3000, 250), 9, true));
    reportHeader.add(label(QStringLiteral("Label16"), QStringLiteral("%t"), QRect(4800, 550, 800, 250), 9, true));
    reportHeader.add(label(QStringLiteral("Label19"), QStringLiteral("Fichier : "), QRect(0, 850, 1700, 250), 9));
    // lblFichierH and lblFichier below start empty; setFileName fills both of them.
    reportHeader.add(label(QStringLiteral("lblFichierH"), QString(), QRect(1750, 850, 9000, 250), 9, true));
    // This caption is a placeholder until setOrderCount replaces it.
    reportHeader.add(label(QStringLiteral("lblNbOrdre"), QStringLiteral("Nb ordres"), QRect(11000, 850, 2500, 250), 9, true));

    pageHeader.height = 400;
    // The headings are named Label1 to Label7, in kColumns order.
    int n = 1;
    for (const Column& col : kColumns)
        pageHeader.add(label(QStringLiteral("Label%1").arg(n++), QString::fromUtf8(col.heading), QRect(col.left, 50, col.width, 250),
                             8, true, col.align));
    pageHeader.add(line(QStringLiteral("Line1"), 350, kWidth));

    detail.name = QStringLiteral("ordresGener_Detail");
    detail.height = 240;
    // shrinkToTheWidest works on the control that detail.add returns by reference, right after the
    // control is added.
    for (const Column& col : kColumns)
        shrinkToTheWidest(
            detail.add(field(QString::fromLatin1(col.box), QString::fromLatin1(col.field), QRect(col.left, 20, col.width, 200), col.align)),
            col.widest);
    // etat and urgent sit to the right of the last column and are not shrunk.
    detail.add(field(QStringLiteral("txtEtat"), QStringLiteral("etat"), QRect(15830, 20, 100, 200)));
    Control urgent;
    urgent.kind = Control::Kind::CheckBox;
    urgent.name = QStringLiteral("Text1");
    urgent.dataField = QStringLiteral("urgent");
    // A 160-twip square, flush with the right edge of the layout.
    urgent.rect = QRect(kWidth - 160, 40, 160, 160);
    detail.add(urgent);

    pageFooter.height = 500;
    pageFooter.add(line(QStringLiteral("Line2"), 50, kWidth));
    pageFooter.add(label(QStringLiteral("Label13"), QStringLiteral("Génération faite le"), QRect(0, 150, 1500, 250)));
    pageFooter.add(label(QStringLiteral("Label11"), QStringLiteral("%D"), QRect(1550, 150, 2600, 250)));
    pageFooter.add(label(QStringLiteral("Label12"), QStringLiteral("%t"), QRect(4200, 150, 700, 250)));
    pageFooter.add(label(QStringLiteral("Label18"), QStringLiteral("Fichier : "), QRect(5200, 150, 900, 250)));
    pageFooter.add(label(QStringLiteral("lblFichier"), QString(), QRect(6100, 150, 7000, 250)));
    pageFooter.add(label(QStringLiteral("Label8"), QStringLiteral("%p"), QRect(kWidth - 1400, 150, 600, 250), 8, false, Qt::AlignRight));
    pageFooter.add(label(QStringLiteral("Label9"), QStringLiteral("/ %P"), QRect(kWidth - 750, 150, 750, 250)));

    reportFooter.height = 900;
    reportFooter.add(line(QStringLiteral("Line3"), 60, kWidth));
    reportFooter.add(label(QStringLiteral("Label10"), QStringLiteral("Montants totaux par devise :"), QRect(0, 150, 4000, 250), 9, true));
    // setTotals replaces this caption. The label grows downwards to hold one line per currency,
    // and its fixed pitch keeps the separators that totalsText lines up in one column.
    Control sum = label(QStringLiteral("lblSum"), QStringLiteral("la somme absolue"), QRect(4200, 150, 6000, 600), 9);
    sum.alignment = Qt::AlignLeft | Qt::AlignTop;
    sum.fixedPitch = true;
    sum.canGrow = true;
    reportFooter.add(sum);
}

// 0 and any count above 1 take the plural.
void rptRecapGener::setOrderCount(int count) {
    control(QStringLiteral("lblNbOrdre"))->caption =
        count == 1 ? QStringLiteral("1 ordre") : QString::number(count) + QStringLiteral(" ordres");
}

// completeBaseName drops only the last suffix and the folder: "C:/out/ord.a.txt" gives "ord.a".
void rptRecapGener::setFileName(const QString& fullName) {
    control(QStringLiteral("lblFichierH"))->caption = fullName;
    control(QStringLiteral("lblFichier"))->caption = fullName;
    // Its files are proposed under the generation's stem.
    fileName = QFileInfo(fullName).completeBaseName();
}

// The decimal separator that the totals are searched for follows the regional setting.
void rptRecapGener::setTotals(const QStringList& entries) {
    control(QStringLiteral("lblSum"))->caption = totalsText(entries, Locale::decimalSeparatorIsPoint());
}

void rptRecapGener::addGenerFormat() {
    addExportFormat({ExportKey, QStringLiteral("État journalier (*.HTM)"), QStringLiteral("*.HTM"), pageTemplate()});
}

QString rptRecapGener::totalsText(const QStringList& entries, bool decimalSeparatorIsPoint) {
    const QChar separator = decimalSeparatorIsPoint ? u'.' : u',';
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    for (const QString& entry : entries) {
        // position is 1-based, and 0 when the entry has no separator.
        const int position = int(entry.indexOf(separator)) + 1;
        // With a separator past the currency code (position > 5), the blanks put it at column 28
        // of the line: the 8 characters of "- XXX : ", then 25 - position blanks, then position -
        // 5 characters of entry.mid(4). "EUR 1 234,56" has its comma at index 9, so position is
        // 10, there are 15 blanks, and the comma lands at 8 + 15 + 5 = 28. Without a separator, 24
        // - size blanks end the amount at column 27; std::max keeps a long entry from giving a
        // negative count.
        const int filling = position > 5 ? 25 - position : 24 - int(entry.size());
        const QString line = QStringLiteral("- ") + entry.left(3) + QStringLiteral(" : ") + QString(std::max(0, filling), u' ') +
                             entry.mid(4);
        // Each new line goes in front of the text built so far, so the entries come out in reverse
        // order, each after a line of two blanks.
        text = QStringLiteral("  ") + crlf + line + text;
    }
    // An empty list gives only the two CRLFs.
    return text + crlf + crlf;
}

void rptRecapGener::reportError(long number, const QString&, bool& showDefault) {
    // Only the printer error gets this message; any other number leaves showDefault as it was.
    if (number != report::kPrinterError) return;
    msgBox(QStringLiteral("Erreur d'impression. ") + QStringLiteral("Vérifiez qu'une imprimante est installée sur votre ordinateur."),
           MsgButtons::OK, MsgIcon::None);
    showDefault = false;
}

void rptRecapGener::processingTimeout(int seconds, bool& cancel) {
    // At 30 and 45 seconds the user may cancel, and Retry leaves cancel untouched. At 60 seconds
    // the processing is cancelled without asking; any other second does nothing.
    if (seconds == 30 || seconds == 45) {
        if (msgBox(QString::number(seconds) + QStringLiteral("secondes écoulées. Annuler ?"), MsgButtons::RetryCancel,
                   MsgIcon::None) == MsgAnswer::Cancel)
            cancel = true;
    } else if (seconds == 60) {
        cancel = true;
    }
}

}  // namespace vorna
