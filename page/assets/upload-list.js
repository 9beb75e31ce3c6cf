// The rows of the current (or last) batch, one per distinct path. A batch may
// list thousands of files, so `uploadRows` maps each path to its row's record
// and only the rows near the view are in the document.
import { createFileName, showFileName } from './file-name.js';
import { moveFocusOutOf } from './focus-refuge.js';
import { baseName } from './paths.js';
import { uiState } from './state.js';
import { VirtualList } from './virtual-list.js';

// A file in one of these states is still to be sent, so it can be taken out.
const CANCELLABLE = new Set(['queued', 'delayed', 'uploading']);

export function isUnfinishedStatus(status) {
  return CANCELLABLE.has(status);
}

let rows = null;
const rowList = () => {
  rows ??= new VirtualList(document.getElementById('upload-list'), { createRow, fillRow });
  return rows;
};

export function setUploadRow(path, status, stateText) {
  const text = stateText || status;
  let row = uiState.uploadRows.get(path);
  // A new state drops the last attempt's bar. The next attempt's comes with
  // its first numbers, so a small file sent within a frame never makes one.
  if (row) {
    Object.assign(row, { status, text, percent: null });
    rowList().update(row.index);
  } else {
    row = { path, status, text, percent: null, index: -1 };
    row.index = rowList().append(row);
    uiState.uploadRows.set(path, row);
    showRowCount();
  }
  rowList().follow(row.index);
}

// Progress only rewrites the row if it is in the document, and never moves
// the list: the user may be reading elsewhere in it. Only the row being
// sent takes it.
export function setUploadRowPercent(path, percent) {
  const row = uiState.uploadRows.get(path);
  if (!row || row.status !== 'uploading' || row.percent === percent) return;
  row.percent = percent;
  rowList().update(row.index);
}

export function clearUploadRows() {
  moveFocusOutOf(document.getElementById('upload-list'));
  uiState.uploadRows.clear();
  rowList().clear();
  showRowCount();
}

// The list's cancel controls come and go with the rows, so one listener on
// the list answers them all. From the keyboard, Delete takes out the file of
// the row that has the focus: the controls are not stops of the Tab key, so
// that the list is one stop however many rows it has.
export function onRowCancel(handler) {
  const list = document.getElementById('upload-list');
  list.addEventListener('click', (event) => {
    const control = event.target.closest('.upload-cancel');
    if (control) handler(control.closest('.upload-row').dataset.path);
  });
  // A click on a control must not take the focus: the control hides once
  // its file is out, and would drop the focus with it.
  list.addEventListener('mousedown', (event) => {
    if (event.target.closest('.upload-cancel')) event.preventDefault();
  });
  list.addEventListener('keydown', (event) => {
    const row = event.target.closest('.upload-row');
    if (row && (event.key === 'Delete' || event.key === 'Backspace')) handler(row.dataset.path);
  });
}

// The expansion lists a batch's rows in one go; the counter is written once
// after them rather than once for each.
let rowCountQueued = false;
function showRowCount() {
  if (rowCountQueued) return;
  rowCountQueued = true;
  queueMicrotask(() => {
    rowCountQueued = false;
    document.getElementById('upload-count').textContent = String(uiState.uploadRows.size);
  });
}

function createRow() {
  const row = document.createElement('li');
  row.className = 'upload-row';
  const name = createFileName('upload-name');
  const state = document.createElement('span');
  state.className = 'upload-state';
  const cancel = document.createElement('button');
  cancel.className = 'upload-cancel';
  cancel.type = 'button';
  cancel.tabIndex = -1;
  cancel.textContent = '\u00d7';
  row.append(name, state, cancel);
  return row;
}

// Only the row being sent has a bar and a percentage, so they are made when
// a row starts sending rather than for every row.
function createProgressParts(name) {
  const percent = document.createElement('span');
  percent.className = 'upload-percent';
  // The bar tells assistive technology the same; ten announcements a
  // second would drown everything else out.
  percent.setAttribute('aria-hidden', 'true');
  const bar = document.createElement('span');
  bar.className = 'upload-progress';
  bar.setAttribute('role', 'progressbar');
  bar.setAttribute('aria-label', `Uploading ${name}`);
  bar.setAttribute('aria-valuemin', '0');
  bar.setAttribute('aria-valuemax', '100');
  bar.append(document.createElement('span'));
  return [percent, bar];
}

// Rows are refilled often (each state change, each progress paint), so each
// part is written only when it differs: an unchanged write still costs the
// browser a fresh look at the row's style.
function fillRow(element, { path, status, text, percent }) {
  const [nameElement, stateElement, cancel] = element.children;
  const name = baseName(path);
  if (element.dataset.path !== path) {
    element.dataset.path = path;
    showFileName(nameElement, name, path);
    cancel.setAttribute('aria-label', `Cancel ${name}`);
  }
  if (element.dataset.status !== status) element.dataset.status = status;
  // Progress rewrites the row up to ten times a second: the row text only
  // when it has changed, so that it is not announced again each time.
  if (stateElement.textContent !== text) {
    stateElement.textContent = text;
    // A long failure message is cut to fit the row; the tooltip has it whole.
    stateElement.title = text;
    // What a screen reader says of the row when it takes the focus.
    element.setAttribute('aria-label', `${name}, ${text}`);
  }
  const cancelHidden = !CANCELLABLE.has(status);
  if (cancel.hidden !== cancelHidden) cancel.hidden = cancelHidden;
  showPercent(element, percent);
}

function showPercent(row, percent) {
  let [, , , percentElement, bar] = row.children;
  if (percent === null || percent === undefined) {
    percentElement?.remove();
    bar?.remove();
    return;
  }
  if (!bar) {
    [percentElement, bar] = createProgressParts(baseName(row.dataset.path));
    row.append(percentElement, bar);
  }
  if (bar.getAttribute('aria-valuenow') === String(percent)) return;
  percentElement.textContent = `${percent}%`;
  bar.setAttribute('aria-valuenow', String(percent));
  bar.firstChild.style.transform = `scaleX(${percent / 100})`;
}
