// Says hello at start and from Plugins > Tools > Say Hello (Ctrl+Alt+H).
function SayHello(Sender) {
    Script.Message("Hello from the Hello plug-in");
}

Script.RegisterAction("Tools", "Say Hello", "Ctrl+Alt+H", "SayHello");
Script.Message("Hello plug-in started");
