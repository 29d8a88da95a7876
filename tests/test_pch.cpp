// Compiled only to produce the precompiled GoogleTest header shared by the test programs.
