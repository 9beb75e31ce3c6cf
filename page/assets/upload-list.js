// The rows of the current (or last) batch, one per distinct path.
import { baseName } from './paths.js';
import { uiState } from './state.js';

const list = () => document.getElementById('upload-list');
const counter = () => document.getElementById('upload-count');

export function setUploadRow(path, status, stateText) {
  let row = uiState.uploadRows.get(path);
  if (!row) {
    row = createRow(path);
    list().append(row);
    uiState.uploadRows.set(path, row);
    counter().textContent = String(uiState.uploadRows.size);
  }
  row.dataset.status = status;
  const state = row.querySelector('.upload-state');
  state.textContent = stateText || status;
  // A long failure message is cut to fit the row; the tooltip has it whole.
  state.title = state.textContent;
  scrollRowIntoView(row);
}

export function clearUploadRows() {
  uiState.uploadRows.clear();
  list().replaceChildren();
  counter().textContent = '0';
}

function createRow(path) {
  const row = document.createElement('li');
  row.className = 'upload-row';
  const name = document.createElement('span');
  name.className = 'upload-name';
  name.textContent = baseName(path);
  const state = document.createElement('span');
  state.className = 'upload-state';
  row.append(name, state);
  return row;
}

// Only the list may scroll: scrollIntoView would also move the clipped panel
// around it and push the head out of sight. Offsets are relative to the list,
// which the style sheet makes the rows' positioned ancestor.
function scrollRowIntoView(row) {
  const container = list();
  const rowBottom = row.offsetTop + row.offsetHeight;
  if (row.offsetTop < container.scrollTop) {
    container.scrollTop = row.offsetTop;
  } else if (rowBottom > container.scrollTop + container.clientHeight) {
    container.scrollTop = rowBottom - container.clientHeight;
  }
}
