// The page for makers: the demo on your own back.pcx and acts (Load data,
// Load folder, or a drop on the page), sessions kept as key scripts (Save
// keys, Play keys, ?keys=FILE) and the screen as a PNG (Screenshot).
// Everything stays in the page: chosen files go from the browser straight
// into the machine's /data, and downloads are made here.
//
// A key script is parsed by the program (the parser of the native --keys),
// and plays in the next run only, from its start; the key log that Save
// keys downloads is the program's own (the --save-keys writer), for the
// current run, or the last one once it ended.
'use strict';

const I3Makers = (() => {
  const $ = id => document.getElementById(id);
  const note = $('makers-note');
  const stderrOut = $('stderr');
  const dataFiles = $('data-files');
  const dataFolder = $('data-folder');
  const keysFile = $('keys-file');
  const canvas = $('screen');
  // Lower-case name -> the name the program opens.
  const WANTED = new Map(I3.DATA_FILES.map(name => [name.toLowerCase(), name]));

  // The demo's own set, [name, bytes or null] as the page first loaded it:
  // what stands in for the files a maker does not give.
  let ownSet = null;
  let runs = 0;
  let loads = 0; // the latest load wins

  const tell = text => { note.textContent = text; };

  // A line on the program's standard error, as a terminal would show it.
  function say(line) {
    stderrOut.textContent += line + '\n';
    stderrOut.hidden = false;
  }

  I3.events.addEventListener('diagnostic', e => say(e.detail));
  I3.events.addEventListener('runstarted', () => {
    ++runs;
    stderrOut.textContent = '';
    stderrOut.hidden = true;
  });

  // --- bytes in and out of the module -------------------------------------

  // Reads the NUL-terminated UTF-8 string at `ptr`.
  function cString(ptr) {
    const heap = Module.HEAPU8;
    let end = ptr;
    while (heap[end] !== 0) ++end;
    return new TextDecoder().decode(heap.subarray(ptr, end));
  }

  // Parses a key script for the next run. Returns null, or the parser's
  // "FILE:LINE: reason".
  function setScript(bytes, name) {
    const nameBytes = new TextEncoder().encode(name);
    // Each buffer may grow the memory: HEAPU8 is read after it.
    const text = Module._makers_buffer(0, bytes.length);
    Module.HEAPU8.set(bytes, text);
    const label = Module._makers_buffer(1, nameBytes.length);
    Module.HEAPU8.set(nameBytes, label);
    return Module._makers_set_script() ? null : cString(Module._makers_error());
  }

  function keyLog() {
    const ptr = Module._makers_log_text();
    return Module.HEAPU8.slice(ptr, ptr + Module._makers_log_size());
  }

  function download(blob, name) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }

  const moduleReady = () => typeof Module === 'object' && Module._makers_log_text !== undefined &&
                            ownSet !== null;

  // --- your own data ------------------------------------------------------

  // From chosen or dropped files ({file, path}), the data files by name
  // (the shallowest of a folder's when a name comes twice).
  function pick(entries) {
    const chosen = new Map();
    for (const { file, path } of entries) {
      const name = WANTED.get(file.name.toLowerCase());
      if (!name) continue;
      const depth = path.split('/').length;
      const had = chosen.get(name);
      if (!had || depth < had.depth) chosen.set(name, { file, path, depth });
    }
    return chosen;
  }

  // The one loading path of the file and folder choosers and of a drop:
  // the files found by name replace the demo's own, and the demo starts
  // again on the new set.
  async function loadEntries(entries) {
    const load = ++loads;
    if (!moduleReady()) {
      tell('The page is still loading the demo; try again in a moment.');
      return;
    }
    const chosen = pick(entries);
    if (chosen.size === 0) {
      tell(`None of the ${entries.length} file(s) is back.pcx or one of ` +
           `${I3.DATA_FILES.slice(1).join(', ')}; nothing changed.`);
      return;
    }
    let files;
    try {
      files = await Promise.all(ownSet.map(async ([name, own]) => {
        const mine = chosen.get(name);
        return [name, mine ? await I3.readFileBounded(mine.file, I3.MAX_DATA_BYTES,
                                                      I3.tooLargeData(mine.path)) : own];
      }));
    } catch (e) {
      tell(`Could not read your files (${e.message}); nothing changed.`);
      return;
    }
    if (load !== loads) return;
    I3.installData(files);
    I3.restart();
    const yours = I3.DATA_FILES.filter(name => chosen.has(name));
    tell(`Loaded your ${yours.join(', ')}` +
         (yours.length < I3.DATA_FILES.length ? ' (the demo\'s own files for the rest)' : '') +
         '; the demo starts again on them.');
  }

  const chosenEntries = input =>
    Array.from(input.files, file => ({ file, path: file.webkitRelativePath || file.name }));

  for (const input of [dataFiles, dataFolder]) {
    input.addEventListener('change', () => {
      const entries = chosenEntries(input);
      input.value = ''; // the same choice again is a new load
      if (entries.length) loadEntries(entries);
    });
  }

  // A dropped folder is walked through its entries; where the browser gives
  // none (webkitGetAsEntry() null), the dropped files are taken as they are.
  function entryFile(entry) {
    return new Promise((resolve, reject) => entry.file(resolve, reject));
  }

  async function walk(entry, out) {
    if (entry.isFile) {
      out.push({ file: await entryFile(entry), path: entry.fullPath.replace(/^\//, '') });
      return;
    }
    if (!entry.isDirectory) return;
    const reader = entry.createReader();
    for (;;) {
      const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (!batch.length) return;
      for (const e of batch) await walk(e, out);
    }
  }

  async function droppedEntries(dataTransfer) {
    // Both lists are read now: the DataTransfer empties when the event ends.
    const items = Array.from(dataTransfer.items || []).filter(item => item.kind === 'file');
    const roots = items.map(item => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
    const files = Array.from(dataTransfer.files || [], file => ({ file, path: file.name }));
    if (!roots.length || roots.some(root => !root)) return files;
    const out = [];
    for (const root of roots) await walk(root, out);
    return out;
  }

  const carriesFiles = e => !!e.dataTransfer && Array.from(e.dataTransfer.types || []).includes('Files');
  window.addEventListener('dragover', e => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
    document.body.classList.add('dropping');
  });
  window.addEventListener('dragleave', e => {
    if (!e.relatedTarget) document.body.classList.remove('dropping');
  });
  window.addEventListener('drop', async e => {
    document.body.classList.remove('dropping');
    if (!carriesFiles(e)) return;
    e.preventDefault(); // the browser would open the file
    let entries;
    try {
      entries = await droppedEntries(e.dataTransfer);
    } catch (err) {
      tell(`Could not read what was dropped (${err.message}); nothing changed.`);
      return;
    }
    loadEntries(entries);
  });

  // --- sessions -------------------------------------------------------------

  // Plays a key script from a fresh start, or says why it does not parse
  // and leaves the run as it is.
  async function playKeys(file) {
    if (!moduleReady()) {
      tell('The page is still loading the demo; try again in a moment.');
      return;
    }
    let bytes;
    try {
      bytes = await I3.readFileBounded(file, I3.MAX_KEYS_BYTES, tooLargeKeys(file.name));
    } catch (e) {
      say(e.message);
      tell(`Could not read ${file.name} (${e.message}); the run goes on as it was.`);
      return;
    }
    const error = setScript(bytes, file.name);
    if (error) {
      say(error);
      tell(`${file.name} is not a key script the demo can play; the run goes on as it was.`);
      return;
    }
    I3.restart();
    tell(`Playing ${file.name} from the start; your keys join in.`);
  }

  keysFile.addEventListener('change', () => {
    const file = keysFile.files[0];
    keysFile.value = '';
    if (file) playKeys(file);
  });

  // A key script past the bound, said as the native --keys says it.
  const tooLargeKeys = name => () =>
    new Error(`'${name}' holds more than ${I3.MAX_KEYS_BYTES >> 20} MiB, more than a key ` +
              'script may');

  // ?keys=FILE: fetched (from the page's own site, following no redirect)
  // and parsed before the first run, which does not start when it cannot be
  // had or parsed.
  async function fetchKeys(name) {
    // An empty name would fetch the page itself.
    if (name === '') throw new Error('no key script given');
    const url = new URL(name, location.href);
    if (url.origin !== location.origin)
      throw new Error(`cannot read '${name}' (not on this page's site)`);
    let response;
    try {
      response = await I3.fetchHere(url, { credentials: 'same-origin' }, 'it');
    } catch (e) {
      throw new Error(`cannot read '${name}' (${e.message})`);
    }
    if (!response.ok) throw new Error(`cannot read '${name}' (${response.status} ${response.statusText})`);
    return I3.readBounded(response, I3.MAX_KEYS_BYTES, tooLargeKeys(name));
  }

  I3.holdStart(async () => {
    const FS = Module.FS;
    ownSet = I3.DATA_FILES.map(name => {
      const path = `/data/${name}`;
      return [name, FS.analyzePath(path).exists ? FS.readFile(path) : null];
    });
    const keys = new URLSearchParams(location.search).get('keys');
    // A link's #keys= wins over ?keys= (moments.js plays it and says so).
    if (keys === null || (typeof I3Moments === 'object' && I3Moments.linkHasKeys())) return true;
    let error;
    try {
      error = setScript(await fetchKeys(keys), keys);
    } catch (e) {
      error = `?keys: ${e.message}`;
    }
    if (!error) return true;
    say(error);
    I3.setState('error', 'The key script cannot be played, so the demo did not start.');
    return false;
  });

  // --- the buttons ------------------------------------------------------------

  // A button does its work; clicked with a pointer it gives the keys back
  // to the demo, activated from the keyboard it keeps the focus.
  function action(id, f) {
    const button = $(id);
    button.addEventListener('click', e => {
      f();
      if (e.detail > 0) button.blur();
    });
  }
  action('load-files', () => dataFiles.click());
  action('load-folder', () => dataFolder.click());
  action('play-keys', () => keysFile.click());
  action('save-keys', () => {
    if (!moduleReady()) return tell('The page is still loading the demo; try again in a moment.');
    download(new Blob([keyLog()], { type: 'text/plain' }), 'i3demo-keys.txt');
    tell('The keys of this run are in i3demo-keys.txt: replay them with ' +
         'i3demo --headless --keys i3demo-keys.txt on the same data.');
  });
  action('screenshot', () => {
    const ticks = moduleReady() ? Module._ticks() : 0;
    canvas.toBlob(blob => download(blob, `i3demo-${ticks}.png`), 'image/png');
  });

  return { get runs() { return runs; }, loadEntries, droppedEntries, download, setScript };
})();
