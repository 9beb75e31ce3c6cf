// The rows of the watched folders: each folder's path, the graph its files
// go to, and a way to remove it. The list is written afresh from each answer
// of the core; the control that had the focus has it again afterwards.
const list = () => document.getElementById('watched-folder-list');

// How the core says each folder stands: a word beside the folder, and for a
// folder the user must act on or know about, a line under it.
const STATE_TEXTS = {
  starting: { word: 'Starting…' },
  watching: { word: 'Watching' },
  paused: { word: 'Paused' },
  rescanning: {
    word: 'Every 5 min',
    detail: 'The system\u2019s limit of watched folders is reached, so this folder is looked through every 5 minutes.',
  },
  unavailable: {
    word: 'Unavailable',
    detail: 'This folder can\u2019t be found. It is watched again once it is back.',
  },
};

// path → the state the core last told.
const folderStates = new Map();

const CHEVRON = '<svg class="select-chevron" viewBox="0 0 28 18" width="16" height="11" aria-hidden="true" focusable="false"><path d="M3 3l11 11L25 3"/></svg>';

function graphSelect(folder, graphs) {
  const select = document.createElement('select');
  select.className = 'watched-folder-graph';
  select.setAttribute('aria-label', `Graph for ${folder.path}`);
  const options = graphs.map((graph) => new Option(graph.label, graph.id, false, graph.id === folder.graphId));
  // A graph deleted since, or not listed yet: the folder keeps it until the
  // user chooses another.
  if (!graphs.some((graph) => graph.id === folder.graphId)) {
    options.unshift(new Option('Graph not found', folder.graphId, true, true));
  }
  select.replaceChildren(...options);
  return select;
}

function folderRow(folder, graphs) {
  const row = document.createElement('li');
  row.className = 'watched-folder';
  row.dataset.path = folder.path;

  const path = document.createElement('span');
  path.className = 'watched-folder-path';
  path.textContent = folder.path;
  path.title = folder.path;

  const state = document.createElement('span');
  state.className = 'watched-folder-state';
  const detail = document.createElement('p');
  detail.className = 'watched-folder-detail';

  const graphShell = document.createElement('div');
  graphShell.className = 'select-shell watched-folder-graph-shell';
  graphShell.append(graphSelect(folder, graphs));
  graphShell.insertAdjacentHTML('beforeend', CHEVRON);

  const remove = document.createElement('button');
  remove.type = 'button';
  remove.className = 'panel-button panel-button-quiet row-button watched-folder-remove';
  remove.textContent = 'Remove';
  remove.setAttribute('aria-label', `Remove ${folder.path}`);

  row.append(path, state, graphShell, remove, detail);
  showState(row);
  return row;
}

// Empty until the core has told how the folder stands.
function showState(row) {
  const texts = STATE_TEXTS[folderStates.get(row.dataset.path)] ?? { word: '' };
  row.querySelector('.watched-folder-state').textContent = texts.word;
  const detail = row.querySelector('.watched-folder-detail');
  detail.textContent = texts.detail ?? '';
  detail.hidden = !texts.detail;
}

// statuses: [{ path, state }], as watched_folder_states and the
// "watched-folders-changed" event tell them.
export function showFolderStates(statuses) {
  folderStates.clear();
  for (const status of statuses) {
    if (typeof status?.path === 'string') folderStates.set(status.path, status.state);
  }
  for (const row of list().children) showState(row);
}

// Which control of which row has the focus, to find it in the new rows.
function focusedPlace() {
  const focused = document.activeElement;
  const row = focused?.closest?.('.watched-folder');
  if (!row || !list().contains(row)) return null;
  return { path: row.dataset.path, className: focused.classList[0] };
}

export function rowOf(path) {
  return [...list().children].find((row) => row.dataset.path === path) ?? null;
}

// folders: [{ path, graphId }]; graphs: [{ id, label }].
export function showWatchedFolders(folders, graphs) {
  const place = focusedPlace();
  list().replaceChildren(...folders.map((folder) => folderRow(folder, graphs)));
  if (place) rowOf(place.path)?.querySelector(`.${place.className}`)?.focus();
}

// onGraphChange(path, graphId), onRemove(path).
export function registerWatchedFolderList({ onGraphChange, onRemove }) {
  list().addEventListener('change', (event) => {
    if (!event.target.classList.contains('watched-folder-graph')) return;
    onGraphChange(event.target.closest('.watched-folder').dataset.path, event.target.value);
  });
  list().addEventListener('click', (event) => {
    const button = event.target.closest('.watched-folder-remove');
    if (button) onRemove(button.closest('.watched-folder').dataset.path);
  });
}
