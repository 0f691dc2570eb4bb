// Which window a device's home page (page kind 17) shows. The choice is
// catalogue data: the `home` attribute of the device's model in its
// product line's DeviceInfoBoot.xml (src/platform/defstore/SCHEMA.md); without
// it a cascade device gets the device main interface and an integration
// device the card. In industry mode the devices on the line choose alike,
// and the line's own name gets the device main interface over the drives of
// every device on the line.
#pragma once

#include <QString>

enum class EHomeWindow {
  Card,        // the device card with the first-level functions (CShellPage)
  DeviceMain,  // the device main interface and its bus topology (DriveHome, NetMap)
  Kelq,        // the Kelq main interface (KelqHome)
  Line,        // the device main interface over every drive of an industry's line (DriveHome)
};

// The catalogue's word for a home window ("modules", "kelq", "card"), or
// the device kind's default for an empty word.
EHomeWindow HomeWindowFromCatalogue(const QString& word, bool cascade);

// The home window of a device of the open project, or of the line of its
// industry in industry mode (Card for any other name).
EHomeWindow ChooseHomeWindow(const QString& device);
