#pragma once
#include <string>

// Where the account service is reached: settings of the user folder's "shell.cfg".
//   ServiceDomain=<name>[:<port>]  the service's hosts become "<environment>-games.<name>", "-titles.", "-avatars."
//                                  and "-www." under that name (under "vrxqz.net" when the setting is absent); a name
//                                  under "localhost" reaches this machine
//   ServiceCaFile=<path>           the certificates that verify the service's servers, in place of the system's
// Verification of the servers stays on either way. A value that is not a host name (with an optional port) is
// logged and left out.

// The value of the first "key=" line of the user folder's shell.cfg, or empty.
std::string ShellSetting(const std::string& key);

// Applies the settings (or the built-in address where a setting is absent) to the service's connections.
void ApplyServiceAddressSettings();

// Whether a text is a host name made of letters, digits, "." and "-", with an optional ":" and port number.
bool IsServiceDomainText(const std::string& text);
