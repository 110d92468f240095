// SDL's audio in a page calls two of the page's own helpers (one starts the sound on the
// first touch); naming them as this entry's dependencies links them in.
mergeInto(LibraryManager.library, {
  somersault_sdl_audio__deps: ['$autoResumeAudioContext', '$dynCall'],
  somersault_sdl_audio: function() {},
});
