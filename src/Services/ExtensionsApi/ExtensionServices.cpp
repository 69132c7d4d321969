/*
 * Lists the script services and the field under which each appears on an extension's `api`.
 * Registration stores only a factory; ExtensionApiHandle::add_sub_interfaces later calls it with
 * its own handle, so each extension gets service objects bound to its own name. The ExtensionsApi
 * constructor calls this function, which fills the list before a handle can read it.
 */
#include "Services/ExtensionsApi/ExtensionServices.h"

#include "Services/ExtensionsApi/DialogAPI.h"
#include "Services/ExtensionsApi/ExportImportAPI.h"
#include "Services/ExtensionsApi/ExtensionsApi.h"
#include "Services/ExtensionsApi/GeneralAPI.h"
#include "Services/ExtensionsApi/MenuAPI.h"
#include "Services/ExtensionsApi/PaletteAPI.h"
#include "Services/ExtensionsApi/PanelAPI.h"
#include "Services/ExtensionsApi/ProjectAPI.h"
#include "Services/ExtensionsApi/SelectionAPI.h"
#include "Services/ExtensionsApi/SignalsAPI.h"
#include "Services/ExtensionsApi/ThemeAPI.h"
#include "Services/ExtensionsApi/ToolAPI.h"

// Works on the passed reference and must not call ExtensionsApi::instance(), which is still
// constructing its object at this point.
void register_extension_services(ExtensionsApi& api) {
  // The field text is what scripts write, as in api.general, so a changed text breaks the
  // extensions that use it. The new object has no parent; add_sub_interfaces then gives it to the
  // handle.
  api.add_sub_interface(QStringLiteral("general"),
                        [](ExtensionApiHandle* handle) { return new GeneralAPI(handle); });
  api.add_sub_interface(QStringLiteral("menu"),
                        [](ExtensionApiHandle* handle) { return new MenuAPI(handle); });
  api.add_sub_interface(QStringLiteral("dialog"),
                        [](ExtensionApiHandle* handle) { return new DialogAPI(handle); });
  api.add_sub_interface(QStringLiteral("panel"),
                        [](ExtensionApiHandle* handle) { return new PanelAPI(handle); });
  api.add_sub_interface(QStringLiteral("theme"),
                        [](ExtensionApiHandle* handle) { return new ThemeAPI(handle); });
  api.add_sub_interface(QStringLiteral("project"),
                        [](ExtensionApiHandle* handle) { return new ProjectAPI(handle); });
  api.add_sub_interface(QStringLiteral("selection"),
                        [](ExtensionApiHandle* handle) { return new SelectionAPI(handle); });
  api.add_sub_interface(QStringLiteral("palette"),
                        [](ExtensionApiHandle* handle) { return new PaletteAPI(handle); });
  api.add_sub_interface(QStringLiteral("tools"),
                        [](ExtensionApiHandle* handle) { return new ToolAPI(handle); });
  // A reserved word in JavaScript, yet valid as a property name, so api.export works, as does
  // api.import below.
  api.add_sub_interface(QStringLiteral("export"),
                        [](ExtensionApiHandle* handle) { return new ExportAPI(handle); });
  api.add_sub_interface(QStringLiteral("import"),
                        [](ExtensionApiHandle* handle) { return new ImportAPI(handle); });
  api.add_sub_interface(QStringLiteral("signals"),
                        [](ExtensionApiHandle* handle) { return new SignalsAPI(handle); });
}
