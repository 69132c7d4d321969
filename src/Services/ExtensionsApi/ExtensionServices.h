#pragma once

class ExtensionsApi;

// Registers the interface's services as sub-interfaces, so that every extension's `api` has its
// own set of them.
void register_extension_services(ExtensionsApi& api);
