#include "Services/ExtensionsApi/ExtensionServices.h"

#include "Services/ExtensionsApi/ExtensionsApi.h"
#include "Services/ExtensionsApi/ProjectAPI.h"
#include "Services/ExtensionsApi/SignalsAPI.h"

void register_extension_services(ExtensionsApi& api) {
  api.add_sub_interface(QStringLiteral("project"),
                        [](ExtensionApiHandle* handle) { return new ProjectAPI(handle); });
  api.add_sub_interface(QStringLiteral("signals"),
                        [](ExtensionApiHandle* handle) { return new SignalsAPI(handle); });
}
