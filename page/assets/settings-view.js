// The settings view: the folders whose new files go to a graph by
// themselves, what closing the window does, starting at login, the upload
// speed limit and the proxy. The core
// keeps the settings: each change is saved through it at once, and the view
// shows what it answers.
import { invoke, listen, openDialog } from './bridge.js';
import { errorMessage } from './errors.js';
import { placeProxyGroup, showProxyChoice } from './proxy-settings.js';
import { knownGraphs } from './graphs.js';
import { uiState } from './state.js';
import { registerUploadLimitSetting, showUploadLimit } from './upload-limit-setting.js';
import { isSettingsShown, showSettingsView, showUploadView } from './views.js';
import { registerWatchedFolderList, rowOf, showFolderStates, showWatchedFolders } from './watched-folder-list.js';

const SET_ASIDE_NOTE = 'The settings file could not be read. It was kept aside as settings.json.bad, '
  + 'and the default settings are in use.';

const element = (id) => document.getElementById(id);
const keepRunning = () => element('keep-running-in-tray');
const startAtLogin = () => element('start-at-login');

// Where a refused change of each setting is told, beside its control.
const ERROR_LINES = {
  watchedFolders: 'watched-folders-error',
  keepRunningInTray: 'keep-running-in-tray-error',
  startAtLogin: 'start-at-login-error',
  proxy: 'proxy-error',
  uploadLimitKBps: 'upload-limit-error',
};

// The settings as the view shows them: the core's last answer with the
// changes sent since, so that a second change made before the first is
// answered builds on it.
let shown = { watchedFolders: [], keepRunningInTray: false, startAtLogin: false, uploadLimitKBps: 0 };
// Each answer is numbered: only the latest one is shown.
let answers = 0;

export function openSettings() {
  placeProxyGroup(element('settings-view'), (proxy) => save({ proxy }));
  clearMessages();
  showSettings({ watchedFolders: [], keepRunningInTray: false, startAtLogin: false, uploadLimitKBps: 0 });
  // Until the core answers, the list is not known to be empty.
  element('watched-folders-empty').hidden = true;
  showSettingsView();
  element('settings-back').focus();
  readSettings();
  readFolderStates();
}

// The states come with the event as they change; this reads them once for
// the view just opened.
async function readFolderStates() {
  try {
    const answer = await invoke('watched_folder_states');
    if (isSettingsShown()) showFolderStates(answer?.folders ?? []);
  } catch {
    // Signed out meanwhile: the view is left.
  }
}

async function readSettings() {
  const answer = ++answers;
  try {
    const settings = await invoke('get_settings');
    if (answer === answers && isSettingsShown()) showSettings(settings);
  } catch (error) {
    if (answer === answers && isSettingsShown()) showNote(errorMessage(error) || 'Could not read the settings');
  }
}

function showSettings(settings) {
  shown = {
    watchedFolders: settings.watchedFolders ?? [],
    keepRunningInTray: Boolean(settings.keepRunningInTray),
    startAtLogin: Boolean(settings.startAtLogin),
    uploadLimitKBps: settings.uploadLimitKBps ?? 0,
  };
  keepRunning().checked = shown.keepRunningInTray;
  showProxyChoice(settings.proxy);
  startAtLogin().checked = shown.startAtLogin;
  showUploadLimit(shown.uploadLimitKBps);
  showWatchedFolders(shown.watchedFolders, knownGraphs());
  element('watched-folders-empty').hidden = shown.watchedFolders.length > 0;
  if (settings.setAside) showNote(SET_ASIDE_NOTE);
}

function showNote(text) {
  const note = element('settings-note');
  note.textContent = text;
  note.hidden = text === '';
}

function showSettingError(key, text) {
  const line = element(ERROR_LINES[key] ?? '');
  if (!line) return showNote(text);
  line.textContent = text;
  line.hidden = false;
}

function clearMessages() {
  showNote('');
  for (const id of Object.values(ERROR_LINES)) {
    element(id).textContent = '';
    element(id).hidden = true;
  }
}

// A refused change leaves the view showing the settings the core kept.
async function save(changes) {
  for (const key of Object.keys(changes)) {
    element(ERROR_LINES[key]).hidden = true;
  }
  Object.assign(shown, changes);
  const answer = ++answers;
  try {
    const settings = await invoke('update_settings', { changes });
    if (answer === answers && isSettingsShown()) showSettings(settings);
  } catch (error) {
    if (!isSettingsShown()) return;
    const key = typeof error === 'object' && error ? error.key : undefined;
    showSettingError(key ?? Object.keys(changes)[0], errorMessage(error) || 'Could not save the setting');
    readSettings();
  }
}

// The folder's files go to the graph uploads go to now; the row lets the
// user choose another, and takes the focus for that.
async function addFolder() {
  let chosen;
  try {
    chosen = await openDialog({ directory: true });
  } catch (error) {
    showSettingError('watchedFolders', errorMessage(error) || 'Could not open the folder dialog');
    return;
  }
  if (typeof chosen !== 'string' || chosen === '' || !isSettingsShown()) return;
  const already = rowOf(chosen);
  if (already) {
    already.querySelector('.watched-folder-graph').focus();
    return;
  }
  const graphId = uiState.activeGraphId ?? knownGraphs()[0]?.id;
  if (!graphId) {
    showSettingError('watchedFolders', 'There is no graph to send the folder\u2019s files to.');
    return;
  }
  const folders = [...shown.watchedFolders, { path: chosen, graphId }];
  showWatchedFolders(folders, knownGraphs());
  element('watched-folders-empty').hidden = true;
  rowOf(chosen)?.querySelector('.watched-folder-graph').focus();
  await save({ watchedFolders: folders });
}

function changeGraph(path, graphId) {
  save({ watchedFolders: shown.watchedFolders.map((folder) => (folder.path === path ? { path, graphId } : folder)) });
}

// The focus goes to the next row's Remove, or to Add folder after the last.
function removeFolder(path) {
  const row = rowOf(path);
  const next = row?.nextElementSibling?.querySelector('.watched-folder-remove') ?? element('add-watched-folder');
  next.focus();
  const folders = shown.watchedFolders.filter((folder) => folder.path !== path);
  showWatchedFolders(folders, knownGraphs());
  element('watched-folders-empty').hidden = folders.length > 0;
  save({ watchedFolders: folders });
}

function backToUploads() {
  showUploadView();
  element('menu-button').focus();
}

// Controls that use Escape themselves (the settings menu) mark it as used.
function leaveOnEscape(event) {
  if (event.key !== 'Escape' || event.defaultPrevented || !isSettingsShown()) return;
  event.preventDefault();
  backToUploads();
}

export function registerSettingsView() {
  element('settings-back').addEventListener('click', backToUploads);
  element('add-watched-folder').addEventListener('click', addFolder);
  keepRunning().addEventListener('change', () => save({ keepRunningInTray: keepRunning().checked }));
  startAtLogin().addEventListener('change', () => save({ startAtLogin: startAtLogin().checked }));
  registerUploadLimitSetting({
    onChange: (kbps) => save({ uploadLimitKBps: kbps }),
    onInvalid: (text) => showSettingError('uploadLimitKBps', text),
  });
  registerWatchedFolderList({ onGraphChange: changeGraph, onRemove: removeFolder });
  document.addEventListener('keydown', leaveOnEscape);
  listen('watched-folders-changed', ({ payload }) => showFolderStates(payload?.folders ?? []));
}
