// The program's start-up installs the tray panel; its views come with their plugins into
// every test of the shell.
#include <QQmlEngineExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Pinora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_ClipUIPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AppUIPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_MenuBarPlugin)
