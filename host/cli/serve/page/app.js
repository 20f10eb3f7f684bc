// The page of `zuved serve`: the databases of the folder, and one of them
// as a table that fetches only the records in view. Every value from a
// database is outside input: it reaches the page as text (textContent,
// title, option text), never as markup.
"use strict";

(function () {
  // Must match --row-height in style.css.
  const ROW_HEIGHT = 24;
  // Browsers cap an element's height (some near 16 million pixels); past
  // this the table's scroll range is scaled, so a scroll pixel moves more
  // than a pixel of records.
  const MAX_BODY_HEIGHT = 8000000;
  const BLOCK = 128; // records fetched at once
  const KEEP_BLOCKS = 48; // blocks kept once fetched
  const FETCH_DELAY = 40; // ms of quiet scrolling before records are fetched
  const CODE_PAGES = ["cp437", "cp850", "cp852", "cp857", "cp860", "cp861", "cp863", "cp865",
    "cp866", "cp1250", "cp1252", "iso-8859-1", "iso-8859-15", "raw"];
  // The export formats, as `zuved export -f` names them, and their labels.
  const FORMATS = [
    ["csv", "", "CSV"], ["tsv", "", "TSV"], ["json", "", "JSON"], ["ndjson", "", "NDJSON"],
    ["markdown", "", "Markdown"], ["sql", "sqlite", "SQL for SQLite"],
    ["sql", "postgres", "SQL for PostgreSQL"], ["sql", "mysql", "SQL for MySQL"],
    ["sqlite", "", "SQLite file"], ["xlsx", "", "Workbook (xlsx)"],
  ];

  const $ = (id) => document.getElementById(id);

  // An element with text only: children are elements or strings.
  function el(tag, attrs, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attrs || {})) {
      if (value === undefined || value === null || value === false) continue;
      if (key === "className") node.className = value;
      else if (key === "text") node.textContent = value;
      else node.setAttribute(key, value === true ? "" : String(value));
    }
    for (const child of children) {
      if (child === null || child === undefined) continue;
      node.append(typeof child === "string" ? document.createTextNode(child) : child);
    }
    return node;
  }

  const number = new Intl.NumberFormat("en");
  const count = (n, one, many) => number.format(n) + " " + (n === 1 ? one : many);

  // The token came in the address; the server has set its cookie with the
  // page, so the address no longer needs to show it.
  function dropToken() {
    const url = new URL(location.href);
    if (!url.searchParams.has("token")) return;
    url.searchParams.delete("token");
    history.replaceState(history.state, "", url.pathname + url.search + url.hash);
  }

  class ApiError extends Error {}

  // Numbers within arrays (the values of rows) keep the text the server
  // wrote, "4999.50" and not 4999.5, where the browser hands it on.
  function keepNumberText(key, value, context) {
    if (typeof value === "number" && Array.isArray(this) && context && context.source)
      return new NumberText(context.source);
    return value;
  }

  class NumberText {
    constructor(text) {
      this.text = text;
    }
    toString() {
      return this.text;
    }
  }

  async function getJson(path, signal) {
    let response;
    try {
      response = await fetch(path, { signal, credentials: "same-origin",
        headers: { Accept: "application/json" } });
    } catch (err) {
      if (err.name === "AbortError") throw err;
      throw new ApiError("the server cannot be reached (" + err.message + ")");
    }
    const type = response.headers.get("Content-Type") || "";
    const text = await response.text().catch(() => "");
    let body = text;
    if (type.includes("json")) {
      try {
        body = JSON.parse(text, keepNumberText);
      } catch (err) {
        body = null;
      }
    }
    if (!response.ok) {
      const said = body && typeof body === "object" ? body.error || body.message : body;
      throw new ApiError(said ? String(said) : response.status + " " + response.statusText);
    }
    return body;
  }

  function setStatus(text, isError) {
    const status = $("status");
    status.textContent = text || "";
    status.classList.toggle("error", Boolean(isError));
  }

  function report(err) {
    if (err && err.name === "AbortError") return;
    setStatus(err && err.message ? err.message : String(err), true);
  }

  // What is being looked at: the database and how it is read. Until the
  // server has said how it reads a database (the command line's code page
  // and --lenient), neither is asked for.
  const state = {
    databases: [],
    name: null,
    detail: null,
    encoding: "",
    lenient: null,
  };

  function readingParams(extra) {
    const params = new URLSearchParams();
    if (state.encoding) params.set("encoding", state.encoding);
    if (state.lenient !== null) params.set("lenient", state.lenient ? "1" : "0");
    for (const [key, value] of Object.entries(extra || {}))
      if (value !== undefined && value !== null && value !== "") params.set(key, String(value));
    const text = params.toString();
    return text ? "?" + text : "";
  }

  const databasePath = (name, rest) =>
    "api/databases/" + encodeURIComponent(name) + (rest ? "/" + rest : "");

  // ---- the databases of the folder ----

  function verdictOf(db) {
    return String(db.verdict || "unknown");
  }

  function showDatabases() {
    const list = $("databases");
    list.replaceChildren();
    if (state.databases.length === 0) {
      list.append(el("li", { className: "empty", text: "No databases found." }));
      return;
    }
    for (const db of state.databases) {
      const verdict = verdictOf(db);
      const facts = [];
      if (typeof db.records === "number") facts.push(count(db.records, "record", "records"));
      if (typeof db.columns === "number") facts.push(count(db.columns, "column", "columns"));
      const button = el("button", { type: "button", className: "database-item",
        "aria-current": db.name === state.name ? "true" : null, "data-name": db.name },
      el("span", { className: "db-name", text: db.name }),
      el("span", { className: "verdict verdict-" + verdict.replace(/[^a-z]/g, ""), text: verdict }),
      el("span", { className: "db-file", text: db.definition || "" }),
      el("span", { className: "db-facts", text: facts.join(" \u00b7 ") }));
      button.addEventListener("click", () => selectDatabase(db.name));
      list.append(el("li", {}, button));
    }
  }

  async function loadDatabases(rescan) {
    setStatus(rescan ? "Looking through the folder again\u2026" : "Reading the folder\u2026");
    // Every listing looks through the folder again.
    const body = await getJson("api/databases");
    state.databases = Array.isArray(body) ? body : [];
    showDatabases();
    setStatus(count(state.databases.length, "database", "databases"));
    // The database open is read again too, where the table was: its files
    // may have changed since.
    if (rescan && state.name && state.databases.some((db) => db.name === state.name)) {
      await openDatabase(state.name, true);
      setStatus(count(state.databases.length, "database", "databases"));
    }
  }

  // ---- one database ----

  function selectDatabase(name) {
    if (name !== state.name) {
      state.encoding = "";
      state.lenient = null;
    }
    const hash = "#" + encodeURIComponent(name);
    if (location.hash !== hash) history.replaceState(history.state, "", hash);
    openDatabase(name).catch(report);
  }

  let openGeneration = 0;

  async function openDatabase(name, keepPlace) {
    const generation = ++openGeneration;
    state.name = name;
    showDatabases();
    setStatus("Opening " + name + "\u2026");
    const detail = await getJson(databasePath(name) + readingParams());
    if (generation !== openGeneration) return;
    state.detail = detail;
    if (!state.encoding && detail.encoding) state.encoding = detail.encoding;
    if (state.lenient === null) state.lenient = Boolean(detail.lenient);
    showDetail(detail);
    grid.open(name, detail, keepPlace);
    if (!keepPlace) setStatus("");
  }

  const columnName = (c) => (typeof c === "string" ? c : c.name);

  function notice(kind, text) {
    return el("p", { className: "notice notice-" + kind, text });
  }

  function showNotices(detail) {
    const box = $("notices");
    box.replaceChildren();
    const add = (kind, value) => {
      for (const text of [].concat(value || [])) if (text) box.append(notice(kind, String(text)));
    };
    add("error", detail.error);
    add("shortfall", detail.shortfall);
    add("warning", detail.warnings);
    box.hidden = box.childElementCount === 0;
  }

  function showCheck(detail) {
    const check = detail.check && typeof detail.check === "object" ? detail.check : {};
    const verdict = detail.verdict || check.verdict || "unknown";
    const findings = Array.isArray(check.findings) ? check.findings : [];
    const summary = $("check-summary");
    summary.replaceChildren("Check: ",
      el("span", { className: "verdict verdict-" + String(verdict).replace(/[^a-z]/g, ""),
        text: verdict }),
      findings.length ? " (" + count(findings.length, "finding", "findings") + ")" : "");
    const list = $("findings");
    list.replaceChildren();
    if (check.error)
      list.append(el("li", { className: "finding finding-error", text: String(check.error) }));
    const data = check.data;
    if (data && data.present)
      list.append(el("li", { text: "Data file " + String(data.path) + ": " +
        count(Number(data.live) || 0, "live record", "live records") + ", " +
        number.format(Number(data.deleted) || 0) + " deleted" }));
    if (detail.codePageHint) list.append(el("li", { text: "Code page: " + detail.codePageHint }));
    for (const f of findings)
      list.append(el("li", { className: "finding finding-" + String(f.severity || "") },
        el("span", { className: "severity", text: String(f.severity || "") }),
        " ", el("code", { text: String(f.key || "") }), ": " + String(f.message || "")));
    if (findings.length === 0) list.append(el("li", { text: "No findings." }));
  }

  function showColumns(detail) {
    const columns = detail.columns || [];
    $("columns-summary").textContent = "Columns (" + columns.length + ")";
    const body = $("columns");
    body.replaceChildren();
    columns.forEach((c, i) => {
      const choices = Array.isArray(c.choices) ? c.choices.join(", ") : "";
      body.append(el("tr", {},
        el("td", { className: "num", text: String(i + 1) }),
        // A column renamed from its field (a repeated or an empty name)
        // shows the field's own name too.
        el("th", { scope: "row", text: columnName(c) +
          (c.field !== undefined && c.field !== c.name ? " (field \u201c" + c.field + "\u201d)"
            : "") }),
        el("td", { text: String(c.role || c.kind || "") }),
        el("td", { className: "num", text: c.width === undefined ? "" : String(c.width) }),
        el("td", { className: "choices", text: choices })));
    });
    const select = $("find-column");
    select.replaceChildren(...columns.map((c, i) =>
      el("option", { value: String(i), text: columnName(c) })));
  }

  function showReading(detail) {
    $("encoding").value = state.encoding;
    $("lenient").checked = state.lenient;
    const suggested = detail.check && detail.check.codePage && detail.check.codePage.suggested;
    const pages = [...new Set([].concat(suggested || [], detail.encoding || [], CODE_PAGES))];
    $("code-pages").replaceChildren(...pages.map((p) => el("option", { value: String(p) })));
  }

  function showDownloads() {
    const select = $("download-format");
    if (select.options.length === 0)
      select.replaceChildren(...FORMATS.map(([, , label], i) =>
        el("option", { value: String(i), text: label })));
    updateDownload();
  }

  function updateDownload() {
    const link = $("download-link");
    const [format, dialect, label] = FORMATS[Number($("download-format").value) || 0];
    if (!state.name) return;
    link.href = databasePath(state.name, "export") +
      readingParams({ format, dialect: dialect || null });
    link.textContent = "Download " + label;
    // A database that cannot be opened has nothing to download; one whose
    // reading falls short breaks off where `zuved export` fails.
    const detail = state.detail || {};
    const refused = Boolean(detail.error);
    link.setAttribute("aria-disabled", refused ? "true" : "false");
    link.classList.toggle("disabled", refused);
    $("download-note").textContent = refused ? "nothing to download: the database is not read"
      : detail.shortfall ? "the download breaks off where reading falls short" : "";
  }

  function showDetail(detail) {
    $("choose").hidden = true;
    $("database-body").hidden = false;
    $("database-title").textContent = state.name;
    const facts = [];
    if (detail.definition) facts.push(String(detail.definition));
    if (detail.encoding) facts.push("code page " + detail.encoding);
    if (detail.lenient) facts.push("lenient");
    if (typeof detail.records === "number") facts.push(count(detail.records, "record", "records"));
    $("database-facts").textContent = facts.join(" \u00b7 ");
    showNotices(detail);
    showCheck(detail);
    showColumns(detail);
    showReading(detail);
    showDownloads();
  }

  // ---- the table of records ----

  // The records in view, fetched by blocks; the rows on screen are a few
  // dozen elements reused as the table scrolls.
  class Grid {
    constructor() {
      this.root = $("grid");
      this.headerRow = $("grid-header-row");
      this.body = $("grid-body");
      this.window = $("grid-window");
      this.generation = 0;
      this.reset();
      this.root.addEventListener("scroll", () => this.onScroll(), { passive: true });
      this.root.addEventListener("wheel", (event) => this.onWheel(event), { passive: false });
      this.root.addEventListener("keydown", (event) => this.onKey(event));
      this.root.addEventListener("click", (event) => this.onClick(event));
      window.addEventListener("resize", () => this.layout());
    }

    reset() {
      this.name = null;
      this.columns = [];
      this.decimals = [];
      this.numeric = [];
      this.total = 0;
      this.position = 0; // the record at the top of the view, with a fraction
      this.active = 0;
      this.activeColumn = 1; // 0 is the record number
      this.blocks = new Map(); // block number -> rows
      this.pending = new Map(); // block number -> AbortController
      this.slots = [];
      this.window.replaceChildren();
      this.setScroll = -1;
      this.highlight = null; // {row, column}: the cell a find landed on
      clearTimeout(this.fetchTimer);
    }

    // `keepPlace`: the same database read again, shown where it was.
    open(name, detail, keepPlace) {
      for (const controller of this.pending.values()) controller.abort();
      // A database read again while it could not be shown (its files were
      // being written) keeps the place it had before, for the next read.
      const place = (keepPlace && this.keptPlace) || { position: this.position,
        active: this.active, column: this.activeColumn, left: this.root.scrollLeft };
      this.keptPlace = null;
      this.reset();
      this.generation += 1;
      this.name = name;
      this.columns = (detail.columns || []).map(columnName);
      this.decimals = (detail.columns || []).map((c) =>
        (typeof c.decimals === "number" ? c.decimals : -1));
      // Numbers line up on the right, as in a spreadsheet.
      this.numeric = (detail.columns || []).map((c) => c.role === "integer" || c.role === "float");
      this.total = typeof detail.records === "number" ? detail.records : 0;
      this.root.setAttribute("aria-colcount", String(this.columns.length + 1));
      this.columnInfo = detail.columns || [];
      this.buildHeader(this.columnInfo);
      this.root.scrollTop = 0;
      this.root.scrollLeft = 0;
      this.layout();
      if (keepPlace && this.total > 0) {
        this.active = Math.min(place.active, this.total - 1);
        this.activeColumn = Math.min(place.column, this.columns.length);
        this.root.scrollLeft = place.left;
        this.scrollToPosition(place.position);
      } else if (keepPlace) {
        this.keptPlace = place;
      }
      // A database that was not opened has no rows to ask for: the notice
      // says why.
      if (!detail.error) this.fetchBlock(0);
    }

    widthOf(column) {
      const name = columnName(column);
      const width = typeof column === "object" && column.width ? column.width : 8;
      return Math.min(Math.max(width, name.length, 3), 40) + 2;
    }

    buildHeader(columns) {
      this.widths = columns.map((c) => this.widthOf(c));
      this.numberWidth = Math.max(number.format(this.total).length, 3) + 2;
      const cells = [el("div", { className: "cell rowhead", role: "columnheader",
        "aria-colindex": "1", text: "#" })];
      columns.forEach((c, i) => {
        const role = typeof c === "object" && c.role ? String(c.role) : "";
        const cell = el("div", { className: this.numeric[i] ? "cell num" : "cell",
          role: "columnheader", "aria-colindex": String(i + 2),
          title: role ? columnName(c) + " (" + role + ")" : null },
        el("span", { className: "col-name", text: columnName(c) }),
        role ? el("span", { className: "col-role", text: role }) : null);
        cells.push(cell);
      });
      this.headerRow.replaceChildren(...cells);
      this.sizeCells(this.headerRow);
      const width = this.rowWidthCh();
      this.headerRow.style.width = width;
      this.body.style.width = width;
      this.window.style.width = width;
    }

    // Cells are sized with their borders (border-box), so a row is their sum.
    rowWidthCh() {
      return this.numberWidth + this.widths.reduce((a, b) => a + b, 0) + "ch";
    }

    sizeCells(row) {
      const cells = row.children;
      cells[0].style.width = this.numberWidth + "ch";
      for (let i = 1; i < cells.length; i++) cells[i].style.width = this.widths[i - 1] + "ch";
    }

    viewHeight() {
      return Math.max(this.root.clientHeight - this.headerRow.offsetHeight, ROW_HEIGHT);
    }

    bodyHeight() {
      return Math.min(this.total * ROW_HEIGHT, MAX_BODY_HEIGHT);
    }

    // The last position: the last record at the bottom of the view.
    maxPosition() {
      return Math.max(this.total - this.viewHeight() / ROW_HEIGHT, 0);
    }

    maxScroll() {
      return Math.max(this.bodyHeight() - this.viewHeight(), 0);
    }

    // One mapping between the scroll offset and the record at the top, the
    // same line whether the height is scaled or not.
    positionFor(scrollTop) {
      const max = this.maxScroll();
      return max > 0 ? Math.min(scrollTop / max, 1) * this.maxPosition() : 0;
    }

    scrollFor(position) {
      const max = this.maxPosition();
      return max > 0 ? (position / max) * this.maxScroll() : 0;
    }

    layout() {
      if (!this.name) return;
      this.body.style.height = this.bodyHeight() + "px";
      this.root.setAttribute("aria-rowcount", String(this.total + 1));
      const wanted = Math.ceil(this.viewHeight() / ROW_HEIGHT) + 1;
      while (this.slots.length < wanted) this.slots.push(this.makeSlot(this.slots.length));
      while (this.slots.length > wanted) this.slots.pop().row.remove();
      this.position = Math.min(this.position, this.maxPosition());
      this.render();
    }

    makeSlot(index) {
      const row = el("div", { className: "grid-row", role: "row" });
      const cells = [el("div", { className: "cell rowhead", role: "rowheader", "aria-colindex": "1",
        id: "cell-" + index + "-0" })];
      for (let c = 0; c < this.columns.length; c++)
        cells.push(el("div", { className: this.numeric[c] ? "cell num" : "cell", role: "gridcell",
          "aria-colindex": String(c + 2), id: "cell-" + index + "-" + (c + 1) }));
      row.append(...cells);
      this.sizeCells(row);
      this.window.append(row);
      return { row, cells, record: -1 };
    }

    onScroll() {
      const top = this.root.scrollTop;
      // A scroll the page made itself keeps its exact position.
      if (Math.abs(top - this.setScroll) > 1) {
        this.position = this.positionFor(top);
        this.setScroll = -1;
      }
      if (!this.frame)
        this.frame = requestAnimationFrame(() => {
          this.frame = 0;
          this.render();
        });
    }

    // Where the scroll range is scaled, a native wheel step would skip
    // records by the thousand: the wheel moves by records instead.
    onWheel(event) {
      if (!this.name || this.total * ROW_HEIGHT <= MAX_BODY_HEIGHT) return;
      if (event.ctrlKey || Math.abs(event.deltaY) <= Math.abs(event.deltaX)) return;
      event.preventDefault();
      const unit = event.deltaMode === 1 ? ROW_HEIGHT
        : event.deltaMode === 2 ? this.viewHeight() : 1;
      this.scrollToPosition(this.position + (event.deltaY * unit) / ROW_HEIGHT);
    }

    scrollToPosition(position) {
      this.position = Math.min(Math.max(position, 0), this.maxPosition());
      this.root.scrollTop = this.scrollFor(this.position);
      this.setScroll = this.root.scrollTop;
      this.render();
    }

    // Brings record `row` (from 0) into view and makes it the active one.
    goTo(row, column) {
      if (this.total === 0) return;
      this.active = Math.min(Math.max(row, 0), this.total - 1);
      if (column !== undefined)
        this.activeColumn = Math.min(Math.max(column, 0), this.columns.length);
      const rows = this.viewHeight() / ROW_HEIGHT;
      let position = this.position;
      if (this.active < position) position = this.active;
      else if (this.active + 1 > position + rows) position = this.active + 1 - rows;
      this.scrollToPosition(position);
    }

    // Puts the record at the top of the view, or as near as the end allows.
    showAtTop(row, column) {
      this.scrollToPosition(row);
      this.goTo(row, column);
    }

    // Without the server's own text of a number (an older browser), the
    // column's decimals give it back.
    textOf(value, column) {
      if (value === null || value === undefined) return "";
      const decimals = this.decimals[column];
      if (typeof value === "number" && decimals > 0) return value.toFixed(decimals);
      return String(value);
    }

    rowAt(record) {
      const rows = this.blocks.get(Math.floor(record / BLOCK));
      return rows ? rows[record % BLOCK] : undefined;
    }

    render() {
      if (!this.name) return;
      const first = Math.floor(this.position);
      const offset = (this.position - first) * ROW_HEIGHT;
      this.window.style.transform = "translateY(" + (this.root.scrollTop - offset) + "px)";
      let missing = false;
      let activeId = null;
      this.slots.forEach((slot, k) => {
        const record = first + k;
        if (record >= this.total) {
          slot.row.hidden = true;
          slot.record = -1;
          return;
        }
        slot.row.hidden = false;
        const values = this.rowAt(record);
        if (values === undefined) missing = true;
        if (slot.record !== record || slot.loaded !== (values !== undefined)) {
          slot.record = record;
          slot.loaded = values !== undefined;
          slot.row.setAttribute("aria-rowindex", String(record + 2));
          slot.row.classList.toggle("odd", record % 2 === 1);
          slot.cells[0].textContent = number.format(record + 1);
          for (let c = 0; c < this.columns.length; c++) {
            const cell = slot.cells[c + 1];
            const value = values ? values[c] : undefined;
            const text = this.textOf(value, c);
            cell.textContent = text;
            cell.title = text.length > this.widths[c] - 2 ? text : "";
            cell.classList.toggle("null", values !== undefined && value === null);
          }
          slot.row.classList.toggle("loading", values === undefined);
        }
        const isActive = record === this.active;
        slot.row.classList.toggle("active", isActive);
        slot.row.setAttribute("aria-selected", isActive ? "true" : "false");
        slot.cells.forEach((cell, c) => {
          const on = isActive && c === this.activeColumn;
          cell.classList.toggle("active-cell", on);
          if (on) activeId = cell.id;
          cell.classList.toggle("found", Boolean(this.highlight &&
            this.highlight.row === record && this.highlight.column + 1 === c));
        });
      });
      if (activeId) this.root.setAttribute("aria-activedescendant", activeId);
      else this.root.removeAttribute("aria-activedescendant");
      if (missing) this.scheduleFetch(first, first + this.slots.length);
      this.showPlace();
    }

    showPlace() {
      const place = this.total === 0 ? "no records"
        : "record " + number.format(this.active + 1) + " of " + number.format(this.total);
      this.root.setAttribute("aria-description", place);
    }

    scheduleFetch(first, last) {
      clearTimeout(this.fetchTimer);
      this.fetchTimer = setTimeout(() => {
        const from = Math.floor(first / BLOCK);
        const to = Math.floor(Math.min(last, this.total - 1) / BLOCK);
        // Requests for blocks scrolled past are dropped.
        for (const [block, controller] of this.pending)
          if (block < from || block > to) {
            controller.abort();
            this.pending.delete(block);
          }
        for (let b = from; b <= to; b++) this.fetchBlock(b);
      }, FETCH_DELAY);
    }

    fetchBlock(block) {
      if (this.blocks.has(block) || this.pending.has(block)) return;
      const controller = new AbortController();
      const generation = this.generation;
      this.pending.set(block, controller);
      const path = databasePath(this.name, "rows") +
        readingParams({ offset: block * BLOCK, limit: BLOCK });
      getJson(path, controller.signal).then((body) => {
        if (generation !== this.generation) return;
        this.pending.delete(block);
        this.blocks.set(block, body.rows || []);
        this.forget(block);
        if (body.shortfall || body.warning) {
          const box = $("notices");
          const text = String(body.shortfall || body.warning);
          if (![...box.children].some((p) => p.textContent === text))
            box.append(notice("shortfall", text));
          box.hidden = false;
        }
        if (typeof body.total === "number" && body.total !== this.total) {
          // The files changed since the detail was read: the count and
          // the width of the record numbers follow.
          this.total = body.total;
          this.buildHeader(this.columnInfo);
          this.slots = [];
          this.window.replaceChildren();
          this.layout();
        } else {
          this.render();
        }
      }).catch((err) => {
        if (generation === this.generation) this.pending.delete(block);
        report(err);
      });
    }

    // Keeps the blocks nearest the one just fetched.
    forget(near) {
      if (this.blocks.size <= KEEP_BLOCKS) return;
      const far = [...this.blocks.keys()].sort((a, b) => Math.abs(b - near) - Math.abs(a - near));
      for (const block of far.slice(0, this.blocks.size - KEEP_BLOCKS)) this.blocks.delete(block);
    }

    onKey(event) {
      if (!this.name || this.total === 0) return;
      const page = Math.max(Math.floor(this.viewHeight() / ROW_HEIGHT) - 1, 1);
      const last = this.columns.length;
      const moves = {
        ArrowDown: () => this.goTo(this.active + 1),
        ArrowUp: () => this.goTo(this.active - 1),
        PageDown: () => this.goTo(this.active + page),
        PageUp: () => this.goTo(this.active - page),
        ArrowRight: () => this.goTo(this.active, this.activeColumn + 1),
        ArrowLeft: () => this.goTo(this.active, this.activeColumn - 1),
        Home: () => (event.ctrlKey ? this.goTo(0, this.activeColumn) : this.goTo(this.active, 0)),
        End: () => (event.ctrlKey ? this.goTo(this.total - 1, this.activeColumn)
          : this.goTo(this.active, last)),
      };
      const move = moves[event.key];
      if (!move) return;
      event.preventDefault();
      move();
      this.scrollCellIntoView();
    }

    scrollCellIntoView() {
      const slot = this.slots.find((s) => s.record === this.active);
      if (!slot) return;
      const cell = slot.cells[this.activeColumn];
      const left = cell.offsetLeft;
      const right = left + cell.offsetWidth;
      const rowHead = slot.cells[0].offsetWidth;
      if (left - rowHead < this.root.scrollLeft && this.activeColumn > 0)
        this.root.scrollLeft = left - rowHead;
      else if (right > this.root.scrollLeft + this.root.clientWidth)
        this.root.scrollLeft = right - this.root.clientWidth;
    }

    onClick(event) {
      const cell = event.target.closest(".grid-body .cell");
      if (!cell) return;
      const slot = this.slots.find((s) => s.row === cell.parentElement);
      if (!slot || slot.record < 0) return;
      this.goTo(slot.record, slot.cells.indexOf(cell));
      this.root.focus({ preventScroll: true });
    }
  }

  const grid = new Grid();

  // ---- jump and find ----

  function jump(event) {
    event.preventDefault();
    const n = Number($("jump-to").value);
    if (!Number.isInteger(n) || n < 1) return;
    if (n > grid.total) {
      setStatus("There are " + count(grid.total, "record", "records") + ".", true);
      return;
    }
    setStatus("");
    grid.showAtTop(n - 1);
    grid.root.focus({ preventScroll: true });
  }

  let findController = null;

  // The server looks for a while and says how far it came; the page asks
  // again from there until the value is found or the table ends.
  async function find() {
    const text = $("find-text").value;
    if (!state.name || text === "") return;
    const column = Number($("find-column").value);
    const name = grid.columns[column];
    if (findController) findController.abort();
    const controller = new AbortController();
    findController = controller;
    // After a find, the next one starts past the record it found.
    let from = grid.active + (grid.highlight ? 1 : 0);
    const start = from;
    setStatus("Finding\u2026");
    for (;;) {
      const body = await getJson(databasePath(state.name, "find") + readingParams({
        column: name, value: text, op: $("find-mode").value, from,
        "ignore-case": $("find-case").checked ? "1" : null,
      }), controller.signal);
      if (controller !== findController) return;
      const row = body && typeof body.offset === "number" ? body.offset : null;
      if (row !== null) {
        grid.highlight = { row, column };
        grid.showAtTop(row, column + 1);
        setStatus("Found in record " + number.format(row + 1) + ".");
        return;
      }
      const searched = Number(body && body.searched);
      const total = Number(body && body.total);
      if (!(searched > from) || !(searched < total)) break;
      from = searched;
      setStatus("Finding\u2026 looked through record " + number.format(from) + " of " +
        number.format(total));
    }
    setStatus("\u201c" + text + "\u201d not found in " + name + " from record " +
      number.format(start + 1) + " to the end.");
  }

  function readAgain(event) {
    event.preventDefault();
    state.encoding = $("encoding").value.trim();
    state.lenient = $("lenient").checked;
    if (state.name) openDatabase(state.name).catch(report);
  }

  function start() {
    dropToken();
    $("rescan").addEventListener("click", () => loadDatabases(true).catch(report));
    $("jump").addEventListener("submit", jump);
    $("find").addEventListener("submit", (event) => {
      event.preventDefault();
      find().catch(report);
    });
    $("find-column").addEventListener("change", () => { grid.highlight = null; });
    $("find-text").addEventListener("input", () => { grid.highlight = null; });
    $("find-mode").addEventListener("change", () => { grid.highlight = null; });
    $("reading").addEventListener("submit", readAgain);
    $("download-format").addEventListener("change", updateDownload);
    $("download").addEventListener("submit", (event) => event.preventDefault());
    $("download-link").addEventListener("click", (event) => {
      if ($("download-link").getAttribute("aria-disabled") === "true") event.preventDefault();
    });
    loadDatabases(false).then(() => {
      const wanted = decodeURIComponent(location.hash.slice(1));
      if (wanted && state.databases.some((db) => db.name === wanted)) selectDatabase(wanted);
    }).catch(report);
  }

  start();
})();
