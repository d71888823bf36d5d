#include "generation/generation.h"

#include <QFileInfo>
#include <cerrno>
#include <unistd.h>

#include "generation/orderfile.h"
#include "generation/orderrecord.h"
#include "generation/rptrecapgener.h"
#include "generation/workfiles.h"
#include "platform/db/recordset.h"
#include "platform/dialogs.h"
#include "platform/environment.h"
#include "platform/files/files.h"
#include "platform/session.h"
#include "platform/text/ansi.h"
#include "platform/text/blanks.h"
#include "platform/vberror.h"
#include "reference/frmparamref.h"
#include "reference/settingscheck.h"

namespace vorna {

namespace {

const QString kSource = QStringLiteral("Génération des ordres");
const QString kImpossible = QStringLiteral("Génération impossible");
const QString kCrLf = QStringLiteral("\r\n");
// The payment file goes to the disk in writes of this size, not one per message.
constexpr qsizetype kFileChunkBytes = 256 * 1024;

}  // namespace

const QString OrderFileGeneration::QuestionTitle = QStringLiteral("Génération d'un fichier d'ordres");
const QString OrderFileGeneration::FailureTitle = QStringLiteral("Génération des ordres");

const QString GenerationNames::WorkExtension = QStringLiteral(".e9_");

GenerationNames GenerationNames::of(const QString& folder, const QString& stem) {
    GenerationNames n;
    n.stem = stem;
    n.work = folder + stem + WorkExtension;
    n.final = n.work.left(n.work.size() - 1) + u'3';
    n.transferDescriptor = folder + stem + QStringLiteral(".cft");
    n.summaryDescriptor = folder + QStringLiteral("bord") + stem + QStringLiteral(".cft");
    // Only the work file's own extension changes: a folder named "x.e9_" stays as it is.
    n.summaryPage = n.work.left(n.work.size() - WorkExtension.size()) + QStringLiteral(".htm");
    return n;
}

void CurrencyTotals::add(const QString& key, const Decimal& amount, int nbDeci) {
    // The total added to goes last. It keeps its own key text: `key` may be a text of the order
    // that the next order's reading writes into.
    for (qsizetype i = 0; i < totals_.size(); ++i)
        if (totals_[i].key == key) {
            Total t = totals_.takeAt(i);
            t.sum = t.sum + amount;
            t.nbDeci = nbDeci;
            totals_ << t;
            return;
        }
    totals_ << Total{key, Decimal() + amount, nbDeci};  // summed as the later orders are
}

QStringList CurrencyTotals::entries() const {
    QStringList out;
    for (const Total& t : totals_) out << t.key + u' ' + displayAmountText(t.sum, t.nbDeci);
    return out;
}

OrderFileGeneration::OrderFileGeneration(ConnectionPtr conn, const QString& folder)
    : conn_(std::move(conn)), folder_(trimBlanks(folder)) {
    showSummary = [](rptRecapGener& report) {
        report.showModal(Screen::atWorkArea(report.windowWidth, report.windowHeight));
    };
}

OrderFileGeneration::~OrderFileGeneration() = default;

QString OrderFileGeneration::stemLetters(const QString& refInterne) {
    QString out;
    for (const QChar c : refInterne)
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) out += c;
    return out;
}

QString OrderFileGeneration::fileStem(const QString& refInterne, int count, qint64 firstIdOrdre) {
    return stemLetters(refInterne) + QString::number(count) + QString::number(firstIdOrdre).right(4);
}

QString OrderFileGeneration::currencyKey(const QString& devOrdre, const QString& devPaiement) {
    return isBlank(devOrdre) ? devPaiement : devOrdre;
}

// ---- the run ------------------------------------------------------------------------------

void OrderFileGeneration::run() {
    phases_ = Phases{};
    try {
        settleWorkFiles(conn_, folder_);
        clock_.start();
        if (!openRecordsets()) return;
        if (!checkFolder() || !checkPartner()) return;
        buildNames();
        if (!namesAreFree() || !askToGenerate()) {
            closeRecordsets();
            return;
        }
    } catch (const VbError& e) {
        // Nothing has changed yet: say why the run cannot start.
        closeRecordsets();
        msgBox(e.description, MsgButtons::OK, MsgIcon::Critical, FailureTitle);
        return;
    }

    try {
        beginWork();
    } catch (const VbError& e) {
        // The work file could not be created: nothing was written, the transaction goes.
        record_.remove();
        if (inTransaction_) {
            try {
                conn_->rollbackTrans();
            } catch (const VbError&) {
            }
            inTransaction_ = false;
        }
        closeRecordsets();
        msgBox(e.description, MsgButtons::OK, MsgIcon::Critical,
               e.number == files::errnum::FileAlreadyExists ? kImpossible : FailureTitle);
        return;
    }

    try {
        writeOrders();
        writeDescriptors();
        produceSummary();
        if (!askToConfirm()) {
            cancel();
            return;
        }
        confirm();
    } catch (const VbError& e) {
        msgBox(e.description, MsgButtons::OK, MsgIcon::Critical, FailureTitle);
        cancel();
    } catch (const std::exception& e) {
        msgBox(QString::fromLocal8Bit(e.what()), MsgButtons::OK, MsgIcon::Critical, FailureTitle);
        cancel();
    }
}

bool OrderFileGeneration::openRecordsets() {
    pending_ = std::make_unique<Recordset>();
    pending_->open(QStringLiteral("select '' as etat, * from Ordres where genere = false"), conn_, CursorType::Keyset,
                   LockType::Optimistic);
    pending_->sort(QStringLiteral("idOrdre ASC"));
    settings_ = std::make_unique<Recordset>();
    settings_->open(QStringLiteral("ParamRef"), conn_, CursorType::Keyset, LockType::Optimistic);
    phases_.read = clock_.restart();
    count_ = pending_->recordCount();
    if (count_ == 0) {
        msgBox(QStringLiteral("Il n'y a aucun ordre à Générer"), MsgButtons::OK, MsgIcon::Information, QuestionTitle);
        closeRecordsets();
        return false;
    }
    return true;
}

bool OrderFileGeneration::checkFolder() {
    QString text;
    if (folder_.isEmpty())
        text = QStringLiteral("Le répertoire de génération des fichiers d'ordres n'a pas été renseigné");
    else if (!files::folderExists(folder_))
        text = QStringLiteral("Le répertoire ") + folder_ + QStringLiteral(" n'est pas valide");
    if (text.isEmpty()) return true;
    msgBox(text, MsgButtons::OK, MsgIcon::Critical, kImpossible);
    closeRecordsets();
    return false;
}

// The descriptors take the partner from the stored settings row, line for line: a partner that
// would add or break a line (stored by another tool, or an older version) stops the run before
// anything is written.
bool OrderFileGeneration::checkPartner() {
    const std::optional<QString> part = cftPartner();
    if (!part || !holdsControlCharacter(*part)) return true;
    msgBox(partnerControlCharacterText() + kCrLf + kCrLf +
               QStringLiteral("Corrigez-le dans l'écran de paramétrage (Fichier > Paramétrage), puis générez à nouveau."),
           MsgButtons::OK, MsgIcon::Critical, kImpossible);
    closeRecordsets();
    return false;
}

void OrderFileGeneration::buildNames() {
    pending_->moveFirst();
    const QString ref = pending_->value(QStringLiteral("refInterne")).toText();
    firstOrder_ = pending_->value(QStringLiteral("idOrdre")).toInt();
    names_ = GenerationNames::of(folder_, fileStem(ref, count_, firstOrder_));
}

// The payment file's names are the run's alone: a name that anything bears already (a file of
// an earlier run, another installation's, a link planted in a shared folder) stops the run before
// anything is written. A summary page or a descriptor an earlier run left is a regular file the
// run replaces; anything else under their names (a link, a folder, a fifo) stops the run too.
bool OrderFileGeneration::namesAreFree() {
    QStringList replaced{names_.summaryPage};
    for (const auto& d : descriptors()) replaced << d.first;
    for (const QString& name : QStringList{names_.work, names_.final} + replaced)
        if (files::identityOf(name) && (!replaced.contains(name) || !files::regularFile(name))) {
            msgBox(QStringLiteral("Le fichier ") + name + QStringLiteral(" existe déjà"), MsgButtons::OK, MsgIcon::Critical, kImpossible);
            return false;
        }
    return true;
}

// Takes away the regular file an earlier run left under `path`, so that the run's own is made
// new in its place; never anything else (a link stays, and the new file's creation then says
// the name is taken).
void OrderFileGeneration::clearOldFile(const QString& path) {
    if (!files::regularFile(path)) return;
    const std::optional<files::Identity> old = files::identityOf(path);
    errno = 0;
    if (old && !files::removeIfStill(path, *old) && errno != 0 && errno != ENOENT)
        throw VbError(files::errnum::PathFileAccess, kSource,
                      QStringLiteral("Le fichier ") + path + QStringLiteral(" ne peut pas être remplacé : ") + files::systemErrorText(errno));
}

std::optional<QString> OrderFileGeneration::cftPartner() {
    settings_->moveFirst();
    if (settings_->eof() || settings_->value(QStringLiteral("modeTransfert")).toText() != QLatin1String("CFT")) return std::nullopt;
    return settings_->value(QStringLiteral("partCft")).toText();
}

QList<QPair<QString, QByteArray>> OrderFileGeneration::descriptors() {
    const std::optional<QString> part = cftPartner();
    if (!part) return {};
    const auto text = [&](const QString& parm) {
        return ansi::encode(QStringLiteral("[CFT]") + kCrLf + QStringLiteral("part=") + *part + kCrLf + QStringLiteral("idf=kesto") + kCrLf +
                            QStringLiteral("parm='") + parm + u'\'' + kCrLf);
    };
    return {{names_.transferDescriptor, text(names_.stem + QStringLiteral(".e93"))},
            {names_.summaryDescriptor, text(QStringLiteral("bord") + names_.stem + QStringLiteral(".htm"))}};
}

bool OrderFileGeneration::askToGenerate() {
    const QString which = count_ == 1 ? QStringLiteral("l'unique ordre") : QStringLiteral("les ") + QString::number(count_) + QStringLiteral(" ordres");
    const QString question = QStringLiteral("Souhaitez-vous génerer un fichier d'ordre pour ") + which + QStringLiteral(" en attente ?");
    return msgBox(question, MsgButtons::YesNo, MsgIcon::None, QuestionTitle) == MsgAnswer::Yes;
}

void OrderFileGeneration::beginWork() {
    clock_.restart();
    // The run's record comes first: a later run settles only a work file its record names.
    record_.create(conn_->path(), folder_, names_, firstOrder_);
    conn_->beginTrans();
    inTransaction_ = true;
    work_.setFileName(names_.work);
    // NewOnly: a name taken since the check (a file, a link) is never written through.
    errno = 0;
    if (!work_.open(QIODevice::ReadWrite | QIODevice::NewOnly)) {  // its lock reads it back
        const int error = errno;
        // Another run of the same orders (another user of this data folder) took the name since.
        if (error == EEXIST)
            throw VbError(files::errnum::FileAlreadyExists, kSource, QStringLiteral("Le fichier ") + names_.work + QStringLiteral(" existe déjà"));
        throw VbError(files::errnum::PathFileAccess, kSource,
                      QStringLiteral("Le fichier ") + names_.work + QStringLiteral(" ne peut pas être créé : ") + files::writeFailureText(work_, error));
    }
    const auto giveUp = [this](const VbError& e) {
        workLock_.release();
        const std::optional<files::Identity> made = files::identityOfOpen(work_.handle());
        work_.close();
        if (made) files::removeIfStill(names_.work, *made);
        throw e;
    };
    // Held until the run ends: the confirmation reads the very file written through it, and a
    // settling leaves a held file alone.
    if (!workLock_.lockOpenFile(work_.handle(), 5000))
        giveUp(VbError(files::errnum::PathFileAccess, kSource,
                       QStringLiteral("Le fichier ") + names_.work + QStringLiteral(" ne peut pas être réservé à cette génération.")));
    try {
        record_.setWork(*files::identityOfOpen(work_.handle()));
    } catch (const VbError& e) {
        giveUp(e);
    }
    // Another run of the same name (another installation sharing the folder) may have ended
    // since the check, while the question was asked: its final file is never renamed over,
    // nor deleted by this run's cancellation. Once the work name is held, no run takes the
    // final name any more.
    if (files::identityOf(names_.final))
        giveUp(VbError(files::errnum::FileAlreadyExists, kSource, QStringLiteral("Le fichier ") + names_.final + QStringLiteral(" existe déjà")));
}

void OrderFileGeneration::writeOrders() {
    OrderFileWriter writer(work_, kFileChunkBytes);
    // The digest of the bytes as they are written: what the confirmation compares the file with.
    digestKey_ = files::ContentDigest::newKey();
    files::ContentDigest digest(digestKey_);
    writer.setDigest(&digest);
    const OrderReader reader(*pending_);
    const StoredColumns columns{pending_->fieldIndex(QStringLiteral("dateGener")), pending_->fieldIndex(QStringLiteral("genere")),
                                pending_->fieldIndex(QStringLiteral("cMontant")), pending_->fieldIndex(QStringLiteral("cDevises"))};
    pending_->moveFirst();
    OrderRecord order;  // one record for every row: its texts keep their room
    reader.read(order);
    writer.writeHeader(order);
    // The file is written first, then the orders are stored: the two walks keep apart the
    // memory each touches. Nothing is stored for good before the commit either way.
    std::vector<WrittenOrder> written;
    written.reserve(size_t(count_));
    for (; !pending_->eof(); pending_->moveNext()) {
        reader.read(order);
        written.push_back(writer.writeMessage(order));
        totals_.add(currencyKey(order.devOrdre, order.devPaiement), order.montant, order.nbDeci);
    }
    writer.writeTrailer();
    writtenDigest_ = digest.result();
    flushWorkFile();
    phases_.write = clock_.restart();
    size_t i = 0;
    for (pending_->moveFirst(); !pending_->eof(); pending_->moveNext()) {
        try {
            storeOrder(written[i++], columns);
        } catch (const VbError& e) {
            // Another user changed, generated or deleted the order since it was read: the file
            // does not pay what the row holds, and nothing of the run may stand.
            if (e.number != err::RowNotFound) throw;
            throw VbError(e.number, kSource,
                          QStringLiteral("L'ordre n° ") + QString::number(pending_->value(QStringLiteral("idOrdre")).toInt()) +
                              QStringLiteral(" a été modifié, généré ou supprimé par un autre utilisateur depuis la lecture des ordres en "
                                             "attente : aucun ordre n'est marqué généré."));
        }
    }
    written = {};  // freed with the storing it served
    phases_.update = clock_.restart();
}

void OrderFileGeneration::storeOrder(const WrittenOrder& written, const StoredColumns& columns) {
    pending_->setValue(columns.dateGener, Value(written.dateGener));
    pending_->setValue(columns.genere, Value(true));
    pending_->setValue(columns.cMontant, Value(written.cMontant));
    pending_->setValue(columns.cDevises, Value(written.cDevises));
    pending_->update();
}

// The file must be whole on disk before the orders are marked for good.
void OrderFileGeneration::flushWorkFile() {
    errno = 0;
    const bool ok = work_.flush() && ::fsync(work_.handle()) == 0;
    const QString error = files::writeFailureText(work_, errno);
    writtenSize_ = work_.size();
    work_.close();
    if (!ok)
        throw VbError(files::errnum::PathFileAccess, kSource,
                      QStringLiteral("Le fichier ") + names_.work + QStringLiteral(" n'a pas pu être écrit sur le disque : ") + error);
    // What lets a later run know the file for this run's, should this one stop short.
    record_.setWritten(writtenSize_, digestKey_, writtenDigest_);
}

// The descriptors replace those an earlier run of these orders left, and are made new: never
// written through a name. One that cannot be written whole goes: a later run would find it.
void OrderFileGeneration::writeDescriptors() {
    for (const auto& [path, bytes] : descriptors()) {
        clearOldFile(path);
        files::writeNewFile(path, bytes);
    }
}

void OrderFileGeneration::produceSummary() {
    settings_->close();
    pending_->sort(QStringLiteral("idOrdre DESC"));
    pending_->moveFirst();
    rptRecapGener report;
    report.setDataSource(pending_.get());
    report.setOrderCount(count_);
    report.setFileName(names_.work);
    report.setTotals(totals_.entries());
    report.addGenerFormat();
    // Made new in the place of an earlier run's page: a name taken since the check is never
    // written through.
    clearOldFile(names_.summaryPage);
    if (report.exportReport(rptRecapGener::ExportKey, names_.summaryPage, false, false)) {
        summaryMade_ = files::identityOf(names_.summaryPage);
        if (summaryMade_) record_.setSummary(*summaryMade_);
    }
    phases_.summary = clock_.restart();
    if (showSummary) showSummary(report);
    clock_.restart();
}

bool OrderFileGeneration::askToConfirm() {
    const QString question = QStringLiteral("La génération du fichier d'ordre ") + names_.work + kCrLf +
                             QStringLiteral("s'est correctement déroulée.") + kCrLf + kCrLf +
                             QStringLiteral("Le récapitulatif papier s'est-il correctement imprimé ? ") + kCrLf +
                             QStringLiteral("Souhaitez vous valider définitivement cette opération ?");
    const bool yes = msgBox(question, MsgButtons::YesNo, MsgIcon::None, QuestionTitle) == MsgAnswer::Yes;
    clock_.restart();
    return yes;
}

void OrderFileGeneration::confirm() {
    // No order is marked generated unless its payment file is there, whole, under its name, with
    // the very bytes written.
    if (!workLock_.isStillAt(names_.work) || workLock_.size() != writtenSize_ || workLock_.digest(digestKey_) != writtenDigest_)
        throw VbError(files::errnum::PathFileAccess, kSource,
                      QStringLiteral("Le fichier ") + names_.work +
                          QStringLiteral(" a été supprimé ou modifié depuis son écriture : les ordres ne sont pas marqués générés."));
    conn_->commitTrans();
    inTransaction_ = false;
    closeRecordsets();
    // The orders are generated now: a file that cannot take its final name is said at once,
    // and the next run settles it through the run's record.
    try {
        files::renameFile(names_.work, names_.final);
        record_.remove();
    } catch (const VbError& e) {
        record_.keep();
        msgBox(QStringLiteral("Les ordres sont générés, mais le fichier ") + names_.work + QStringLiteral(" n'a pas pu être renommé en ") +
                   names_.final + QStringLiteral(" : ") + e.description + kCrLf + kCrLf +
                   QStringLiteral("Il garde le nom ") + names_.work +
                   QStringLiteral(" ; la prochaine génération le renommera."),
               MsgButtons::OK, MsgIcon::Critical, QuestionTitle);
    }
    workLock_.release();
    phases_.commit = clock_.elapsed();
}

void OrderFileGeneration::cancel() {
    if (work_.isOpen()) work_.close();
    if (inTransaction_) {
        try {
            conn_->rollbackTrans();
        } catch (const VbError&) {
        }
        inTransaction_ = false;
    }
    closeRecordsets();
    const WorkFileFate fate = undoFiles();
    workLock_.release();
    // A work file of this run that could not go stays named by the record: the next run
    // deletes it, its orders being pending.
    if (fate == WorkFileFate::Kept) record_.keep();
    else record_.remove();
    const QString again = kCrLf + kCrLf + QStringLiteral("La génération devra être réalisée à nouveau pour ces ordres.");
    QString text;
    switch (fate) {
    case WorkFileFate::Deleted:
        text = QStringLiteral("L'opération a été annulée et le fichier ") + names_.work + QStringLiteral(" a été supprimé.");
        break;
    case WorkFileFate::Replaced:
        text = QStringLiteral("L'opération a été annulée. Le fichier ") + names_.work +
               QStringLiteral(" a été remplacé par un autre programme depuis son écriture : il n'a pas été supprimé.");
        break;
    case WorkFileFate::Moved:
        text = QStringLiteral("L'opération a été annulée. Le fichier ") + names_.work +
               QStringLiteral(" a été déplacé depuis son écriture (lui ou son répertoire) : il n'a pas été supprimé.");
        break;
    case WorkFileFate::Kept:
        text = QStringLiteral("L'opération a été annulée, mais le fichier ") + names_.work +
               QStringLiteral(" n'a pas pu être supprimé : la prochaine génération le supprimera.");
        break;
    }
    msgBox(text + again, MsgButtons::OK, MsgIcon::Information, QStringLiteral("Annulation de la génération"));
}

// The files this run made go, the CFT descriptors stay (the next run for these orders keeps
// them). A file put in the place of one of the run's is not the run's to delete, nor is a final
// file, which the run has not made before its confirmation.
OrderFileGeneration::WorkFileFate OrderFileGeneration::undoFiles() {
    if (summaryMade_) files::removeIfStill(names_.summaryPage, *summaryMade_);
    if (!files::identityOf(names_.work)) {
        // Gone from its name: deleted, or moved away with its folder (the file still has a name).
        return workLock_.isNamed() ? WorkFileFate::Moved : WorkFileFate::Deleted;
    }
    if (!workLock_.isLocked() || !workLock_.isStillAt(names_.work)) return WorkFileFate::Replaced;
    try {
        files::deleteFile(names_.work);
        return WorkFileFate::Deleted;
    } catch (const VbError& e) {
        msgBox(e.description, MsgButtons::OK, MsgIcon::Critical, FailureTitle);
        return WorkFileFate::Kept;
    }
}

void OrderFileGeneration::closeRecordsets() {
    if (pending_ && pending_->isOpen()) {
        if (pending_->editMode() != EditMode::None) pending_->cancelUpdate();
        pending_->close();
    }
    if (settings_ && settings_->isOpen()) settings_->close();
}

void generateOrderFile() {
    QString folder;
    try {
        folder = frmParamRef::instance().txtReperGener->text();
    } catch (const VbError& e) {
        msgBox(e.description, MsgButtons::OK, MsgIcon::Critical, OrderFileGeneration::FailureTitle);
        return;
    }
    OrderFileGeneration generation(Session::current().dfwConn, folder);
    generation.run();
}

}  // namespace vorna
