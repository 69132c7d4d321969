#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class Project;
class SelectionInterface;

namespace kavlen_test {

// The session state tests set up. Each test executable links the definitions of its level:
// ModelSession.cpp (a plain session context of the model) below the editor, AppSession.cpp (the
// hub) in the editor's tests.
void reset_session();
void set_data_folders(const QString& home, const QStringList& data_directories);
QString session_home();
QStringList session_data_directories();
void set_session_selection(SelectionInterface* selection);
SelectionInterface* session_selection();
// Adds the project to the open ones (once) and, by default, makes it the one on screen.
void open_project(const std::shared_ptr<Project>& project, bool make_current = true);

}  // namespace kavlen_test
