// Never returns: the program waits until Ctrl+Pause stops the script.
while (true) {}
