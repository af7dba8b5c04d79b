#include "platform/file_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include "platform/message_box.h"
#include "platform/window_data.h"

namespace platform {
namespace {

std::function<std::optional<std::string>(const FileDialogRequest&)>& fileDialogHook() {
    static std::function<std::optional<std::string>(const FileDialogRequest&)> f;
    return f;
}

}  // namespace

void setFileDialogHook(std::function<std::optional<std::string>(const FileDialogRequest&)> hook) {
    fileDialogHook() = std::move(hook);
}
namespace {

QString qtext(const std::string& text) { return QString::fromStdString(text); }

QString toolkitPatterns(const std::string& patterns) {
    QStringList list;
    for (const QString& pattern : qtext(patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // "*.*" means every file, also the many names here that have no dot.
        list << (pattern.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : pattern.trimmed());
    }
    return list.join(QLatin1Char(' '));
}

// The toolkit reads the patterns from the parentheses at a filter's end and,
// with HideNameFilterDetails, shows what comes before them: the description.
QStringList toolkitFilters(const std::vector<FileFilter>& filters) {
    QStringList list;
    for (const FileFilter& filter : filters)
        list << qtext(filter.description) + QStringLiteral(" (") + toolkitPatterns(filter.patterns) +
                    QLatin1Char(')');
    return list;
}

QDir folderOf(const std::string& fileName) {
    if (fileName.empty()) return QDir::current();
    return QFileInfo(qtext(fileName)).absoluteDir();
}

// The toolkit's file dialog keeps its history and last folder in a settings
// file of the user's; the program saves nothing between runs, so the
// toolkit's user settings go under a path that can never be a folder.
void keepNoToolkitSettings() {
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

std::optional<std::string> askUser(QWidget* owner, const FileDialogRequest& request,
                                   const QString& title) {
    static const bool settingsKeptAway = (keepNoToolkitSettings(), true);
    (void)settingsKeptAway;
    QFileDialog dialog(owner, title);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The platform asks before a file is replaced, the same way for every dialog.
    dialog.setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(toolkitFilters(request.filters));
    dialog.setDirectory(folderOf(request.fileName));
    if (!request.fileName.empty()) dialog.selectFile(QFileInfo(qtext(request.fileName)).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

}  // namespace

std::vector<FileFilter> parseFileFilter(std::string_view filter) {
    std::vector<FileFilter> pairs;
    std::vector<std::string> fields;
    for (size_t start = 0; start <= filter.size();) {
        size_t bar = filter.find('|', start);
        if (bar == std::string_view::npos) bar = filter.size();
        fields.emplace_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i].empty() && fields[i + 1].empty()) break;  // the closing "||"
        pairs.push_back({fields[i], fields[i + 1]});
    }
    return pairs;
}

}  // namespace platform

CFileDialog::CFileDialog(BOOL openKind, const char* defaultExtension, const char* fileName,
                         DWORD flags, const char* filter, CWnd* parent)
    : openKind_(openKind),
      defaultExtension_(defaultExtension ? defaultExtension : ""),
      fileName_(fileName ? fileName : ""),
      flags_(flags),
      filters_(platform::parseFileFilter(filter ? filter : "")),
      parent_(parent) {}

INT_PTR CFileDialog::DoModal() {
    QWidget* owner = parent_ ? parent_->windowData().widget.data() : nullptr;
    if (!owner) owner = QApplication::activeModalWidget();
    QString title = openKind_ ? QStringLiteral("Open") : QStringLiteral("Save As");
    platform::FileDialogRequest request{openKind_ != FALSE, fileName_, flags_, filters_};
    for (;;) {
        const auto& answer = platform::fileDialogHook();
        std::optional<std::string> chosen =
            answer ? answer(request) : platform::askUser(owner, request, title);
        if (!chosen) return IDCANCEL;
        QFileInfo path(QDir::cleanPath(platform::folderOf(fileName_).absoluteFilePath(
            QString::fromStdString(*chosen))));
        if (!defaultExtension_.empty() && path.suffix().isEmpty())
            path.setFile(path.filePath() + QLatin1Char('.') + QString::fromStdString(defaultExtension_));
        std::string full = path.filePath().toStdString();
        bool asks = !openKind_ && (flags_ & OFN_OVERWRITEPROMPT) && path.exists();
        if (asks && platform::showMessageBox(owner, full + " already exists.\nDo you want to replace it?",
                                             title.toStdString(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
            request.fileName = full;  // back to the dialog, at the name refused
            continue;
        }
        pathName_ = full;
        return IDOK;
    }
}
