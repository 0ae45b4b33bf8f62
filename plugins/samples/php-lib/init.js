// Plugins > PHP Library > Add Demo Library puts the library "demo_lib" with
// the function demo_greet into the user's code library data; Remove Demo
// Library takes it out again. After "greek-" the completion list offers
// alpha, beta and gamma, beta added between the others with its own image.
Script.RegisterAction('PHP Library', 'Add Demo Library', '', 'addLibrary');
Script.RegisterAction('PHP Library', 'Remove Demo Library', '', 'removeLibrary');
Script.ConnectSignal('auto_complete', 'onComplete');

function addLibrary(Sender) {
  AutoCompleteLibrary.AddPHPLibrary('demo_lib');
  AutoCompleteLibrary.AddPHPEntry('demo_lib', pitFunction, 'demo_greet', 'Greets someone.', '', pscPublic, true,
                                  '$name, $greeting = "Hello"', '', '', 'string');
  Script.Message('demo_lib added');
}

function removeLibrary(Sender) {
  AutoCompleteLibrary.DeleteLibrary('demo_lib');
  Script.Message('demo_lib removed');
}

function onComplete(codeType, kind, list, key, allowPopup, showImages, args) {
  if (AutoComplete.GetWordBeforeCursor('-') != 'greek-')
    return;
  AutoComplete.Clear(list);
  AutoComplete.AddItem(list, 'alpha', 'alpha (first)');
  AutoComplete.SetImageIndex(0, 3);
  AutoComplete.AddItem(list, 'gamma', 'gamma (third)');
  AutoComplete.SetImageIndex(1, 5);
  // Sorted in between: gamma and its image move one down.
  AutoComplete.AddItem(list, 'beta', 'beta (second)');
  args[4] = true;
  args[5] = true;
}
