-- Server-side allocation of one task's reserved order lines, in the caller's
-- transaction and never committing: the same passes, takes, statuses, marks and
-- type-200 routes as the client's unit path, order by order, with the order's
-- work undone when it falls below the threshold. Writes one TASKS_SUMMARY row per
-- order (STATUSID 8030 for an order rolled back), one TASKS_SUMMARYLINE row per line
-- and the TASKS totals. A failure leaves
-- its text in TASKS.LASTERROR with its own work undone and returns normally, so
-- the caller's transaction stays usable and the screen can read the text.
-- No stored text becomes SQL except slotting formulas, which the rules editor
-- validated; they run with the items bound and a formula that fails refuses.

-- Whether an expiry attribute (eight digits, year month day) lets stock be taken at
-- p_now: within expiry up to the start of that day, expired after it.
CREATE OR REPLACE FUNCTION alloc_expiry_allows(p_expiry text, p_within boolean, p_now timestamp)
RETURNS boolean LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    y integer;
    m integer;
    d integer;
    startofday timestamp;
BEGIN
    IF p_expiry IS NULL OR p_expiry = '' THEN
        RETURN true;
    END IF;
    IF p_expiry !~ '^[0-9]{8}$' THEN
        RETURN false;
    END IF;
    y := substr(p_expiry, 1, 4)::integer;
    m := substr(p_expiry, 5, 2)::integer;
    d := substr(p_expiry, 7, 2)::integer;
    IF y < 1 OR m < 1 OR m > 12 OR d < 1
       OR d > extract(day FROM make_date(y, m, 1) + interval '1 month' - interval '1 day') THEN
        RETURN false;
    END IF;
    startofday := make_date(y, m, d)::timestamp;
    RETURN CASE WHEN p_within THEN p_now <= startofday ELSE p_now > startofday END;
END $$;

-- The slotting check of a unit at a building, area and bin (0: not checked).
CREATE OR REPLACE FUNCTION alloc_hu_allowed(p_huid integer, p_buildingid integer, p_areaid integer,
                                            p_binid integer)
RETURNS boolean LANGUAGE plpgsql AS $$
DECLARE
    enabled text;
    items integer[];
    formula text;
    matched boolean;
    lvl record;
BEGIN
    SELECT k.KEY_VALUE INTO enabled FROM SYSTEMKEYS k WHERE k.KEY_NAME = 'SLOTTING_ENABLED';
    IF enabled IS NULL OR NOT (enabled = '1' OR upper(enabled) = 'TRUE') THEN
        RETURN true;
    END IF;
    IF coalesce(p_buildingid, 0) = 0 THEN
        RAISE EXCEPTION 'HUAllowed:  BuildingID cannot be zero';
    END IF;
    FOR lvl IN SELECT * FROM (VALUES (1, p_buildingid), (2, coalesce(p_areaid, 0)), (3, coalesce(p_binid, 0)))
                                  AS v (targettype, targetid) WHERE v.targetid <> 0 LOOP
        SELECT r.RULEFORMULA INTO formula FROM ITEMRULES r
         WHERE r.TARGETTYPE = lvl.targettype AND r.TARGETID = lvl.targetid AND r.RULEENABLED = 1 LIMIT 1;
        IF NOT FOUND THEN
            CONTINUE;
        END IF;
        SELECT array_agg(DISTINCT l.ITEMID) INTO items FROM HULINE l WHERE l.HUID = p_huid;
        IF items IS NULL THEN
            CONTINUE;
        END IF;
        BEGIN
            EXECUTE 'Select exists (Select it.itemid From Items it '
                    'left join ProductMaster pr on it.productid = pr.productid '
                    'left join Customers cs on it.customerid = cs.customerid '
                    'left join Clients cl on cs.clientid = cl.clientid '
                    'left join StorageTypes st on st.storagetypeid = pr.storagetypeid '
                    'Where it.ItemID = any($1) and (' || formula || ') Limit 1)'
               INTO matched USING items;
        EXCEPTION WHEN OTHERS THEN
            matched := false;
        END;
        IF NOT matched THEN
            RETURN false;
        END IF;
    END LOOP;
    RETURN true;
END $$;

-- The route of a unit (as the client's routing service calculates it): the first
-- target the requested strategies find among the areas, in the order target area,
-- dedicated pick unit, dedicated bin, open bin, that the slotting rules allow.
CREATE OR REPLACE FUNCTION alloc_route_hu(p_huid integer, p_routetypeid integer, p_usetargetareas boolean,
                                          p_usepickunit boolean, p_usededicatedbin boolean, p_useopenbin boolean,
                                          p_areas integer[], p_expedite boolean, p_expediteareaid integer,
                                          p_recalculate boolean, p_uid integer)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    hu record;
    v_itemid integer := 0;
    nitems integer;
    c record;
    found_target boolean := false;
    t_building integer;
    t_area integer;
    t_bin integer;
    t_targethu integer;
    t_desc text;
    v_routeid integer;
    v_routeno integer;
    anyarea boolean := coalesce(cardinality(p_areas), 0) > 0;
BEGIN
    SELECT h.HUNO, h.ROUTEID, h.HUTYPEID INTO hu FROM HUHEADER h WHERE h.HUID = p_huid;
    IF NOT FOUND OR (hu.ROUTEID IS NOT NULL AND NOT p_recalculate) OR hu.HUTYPEID = 2 THEN
        RETURN;
    END IF;
    IF p_usepickunit OR p_usededicatedbin THEN
        SELECT count(DISTINCT l.ITEMID), min(l.ITEMID) INTO nitems, v_itemid FROM HULINE l WHERE l.HUID = p_huid;
        IF nitems >= 2 THEN
            p_usepickunit := false;
            p_usededicatedbin := false;
            v_itemid := 0;
        ELSIF nitems = 0 THEN
            v_itemid := 0;
        END IF;
    END IF;
    IF p_usetargetareas AND anyarea THEN
        FOR c IN SELECT a.BUILDINGID, a.AREAID, trim(a.AREANO) AS DESCRIPTION FROM AREAS a
                  WHERE a.AREAID = any(p_areas) LOOP
            IF alloc_hu_allowed(p_huid, c.BUILDINGID, c.AREAID, 0) THEN
                found_target := true;
                t_building := c.BUILDINGID; t_area := c.AREAID; t_bin := 0; t_targethu := 0;
                t_desc := c.DESCRIPTION;
                EXIT;
            END IF;
        END LOOP;
    END IF;
    IF NOT found_target AND p_usepickunit AND anyarea AND v_itemid <> 0 THEN
        FOR c IN SELECT ar.BUILDINGID, ar.AREAID, a.BINID, a.HUID AS TARGETHUID, trim(a.HUNO) AS DESCRIPTION
                   FROM HUHEADER a JOIN BINS bn ON a.BINID = bn.BINID JOIN AREAS ar ON bn.AREAID = ar.AREAID
                  WHERE a.HUTYPEID = 2 AND a.ITEMID = v_itemid AND bn.AREAID = any(p_areas) ORDER BY a.huno LOOP
            IF alloc_hu_allowed(p_huid, c.BUILDINGID, c.AREAID, c.BINID) THEN
                found_target := true;
                t_building := c.BUILDINGID; t_area := c.AREAID; t_bin := c.BINID; t_targethu := c.TARGETHUID;
                t_desc := c.DESCRIPTION;
                EXIT;
            END IF;
        END LOOP;
    END IF;
    IF NOT found_target AND p_usededicatedbin AND anyarea AND v_itemid <> 0 THEN
        FOR c IN SELECT ar.BUILDINGID, ar.AREAID, a.BINID, trim(a.BINNO) AS DESCRIPTION
                   FROM BINS a JOIN AREAS ar ON a.AREAID = ar.AREAID
                  WHERE a.RPLITEMID = v_itemid AND a.AREAID = any(p_areas) ORDER BY a.binpriority, a.binno LIMIT 1 LOOP
            IF alloc_hu_allowed(p_huid, c.BUILDINGID, c.AREAID, c.BINID) THEN
                found_target := true;
                t_building := c.BUILDINGID; t_area := c.AREAID; t_bin := c.BINID; t_targethu := 0;
                t_desc := c.DESCRIPTION;
                EXIT;
            END IF;
        END LOOP;
    END IF;
    IF NOT found_target AND p_useopenbin AND anyarea THEN
        -- Only the first free bin not yet targeted by a route is tried.
        SELECT ar.BUILDINGID, ar.AREAID, bn.BINID, trim(bn.BINNO) AS DESCRIPTION INTO c
          FROM BINS bn JOIN AREAS ar ON bn.AREAID = ar.AREAID
          LEFT JOIN HUHEADER h ON h.BINID = bn.BINID
          LEFT JOIN HUTYPES ht ON ht.HUTYPEID = h.HUTYPEID
          LEFT JOIN HULINE hl ON hl.HUID = h.HUID
         WHERE bn.AREAID = any(p_areas) AND hl.HULINEID IS NULL
           AND NOT (coalesce(ht.HUTYPENO, '') = 'PU' AND h.ITEMID IS NOT NULL)
           AND bn.BINID NOT IN (SELECT r.BINID FROM HUROUTE r WHERE r.AREAID = any(p_areas) AND r.BINID IS NOT NULL)
         ORDER BY ar.DepartmentNo NULLS LAST, bn.binpriority, bn.binno LIMIT 1;
        IF FOUND AND alloc_hu_allowed(p_huid, c.BUILDINGID, c.AREAID, c.BINID) THEN
            found_target := true;
            t_building := c.BUILDINGID; t_area := c.AREAID; t_bin := c.BINID; t_targethu := 0;
            t_desc := c.DESCRIPTION;
        END IF;
    END IF;
    IF NOT found_target THEN
        RAISE EXCEPTION '%', 'A route could not be calculated to a target area, bin or pick unit for HU ' || hu.HUNO
            || '.' || E'\r\n\r\n' || 'Reasons might include: ' || E'\r\n\r\n'
            || ' - Slotting rules denies this product in the target areas.' || E'\r\n'
            || ' - There are no dedicated pick units set up to receive this product in the target areas.' || E'\r\n'
            || ' - There are no dedicated bins set up to receive this product in the target areas.' || E'\r\n'
            || ' - There are no more open bins available in the target areas.';
    END IF;
    v_routeid := nextval('GEN_ROUTEID');
    v_routeno := nextval('GEN_ROUTENO');
    -- A recalculated route stands beside the current one, which stays linked. A unit
    -- another workstation routed since it was read keeps that route, as a unit read
    -- routed does.
    IF hu.ROUTEID IS NULL THEN
        UPDATE HUHEADER SET ROUTEID = v_routeid WHERE HUID = p_huid AND ROUTEID IS NULL;
        IF NOT FOUND THEN
            RETURN;
        END IF;
    END IF;
    INSERT INTO HUROUTE (ROUTEID, ROUTENO, ROUTETYPEID, HUID, BUILDINGID, AREAID, ROUTEDESC, EXPHU, CREATEUID, BINID,
                         TARGETHUID, EXPAREAID)
    VALUES (v_routeid, v_routeno, p_routetypeid, p_huid, nullif(t_building, 0), nullif(t_area, 0), t_desc,
            CASE WHEN p_expedite THEN 1 ELSE 0 END, p_uid, nullif(t_bin, 0), nullif(t_targethu, 0),
            nullif(p_expediteareaid, 0));
END $$;

-- The figures of finished orders, written together: the lines' task columns and
-- summary rows, the orders' move from new to work in progress and their summary rows.
-- An order not done (rolled back) and its lines get summary rows only, the order's
-- with STATUSID 8030.
CREATE OR REPLACE FUNCTION alloc_write_orders(p_taskid integer, p_acp integer, l_id integer[], l_al integer[],
                                              l_pr integer[], l_pd integer[], l_fh integer[], l_fq integer[],
                                              l_av numeric[], l_done boolean[], o_id integer[], o_al integer[],
                                              o_pr integer[], o_pd integer[], o_fh integer[], o_fq integer[],
                                              o_av numeric[], o_done boolean[])
RETURNS void LANGUAGE sql AS $$
    WITH l AS (SELECT * FROM unnest(l_id, l_al, l_pr, l_pd, l_fh, l_fq, l_av, l_done) WITH ORDINALITY
                                AS v (id, al, pr, pd, fh, fq, av, done, n)),
         u AS (UPDATE ORDERLINE ol SET TASKQTYAL = l.al, TASKQTYPR = l.pr, TASKQTYPD = l.pd, TASKFULLHU = l.fh,
                                       TASKFULLQTY = l.fq, TASKALLOCVALUE = l.av
                 FROM l WHERE l.done AND ol.ORDERLINEID = l.id RETURNING ol.ORDERLINEID),
         sl AS (INSERT INTO TASKS_SUMMARYLINE (TASKID, ORDERLINEID, ORDERLINEALLOCATED, ORDERLINEPICKREADY,
                                               ORDERLINEPACKED, ORDERLINEFULLHU, ORDERLINEFULLQTY, ORDERLINEALLOCATEDVALUE)
                SELECT p_taskid, l.id, l.al, l.pr, l.pd, l.fh, l.fq, l.av FROM l ORDER BY l.n RETURNING ORDERLINEID),
         o AS (SELECT * FROM unnest(o_id, o_al, o_pr, o_pd, o_fh, o_fq, o_av, o_done) WITH ORDINALITY
                                AS v (id, al, pr, pd, fh, fq, av, done, n)),
         h AS (UPDATE ORDERHEADER oh SET STATUSID = 1410, AUTOCREATEPACKING = p_acp
                 FROM o WHERE o.done AND oh.ORDERID = o.id AND oh.STATUSID = 1400 RETURNING oh.ORDERID)
    INSERT INTO TASKS_SUMMARY (TASKID, ORDERID, ORDERALLOCATED, ORDERPICKREADY, ORDERPACKED, ORDERFULLHU,
                               ORDERFULLQTY, ORDERALLOCATEDVALUE, STATUSID)
    SELECT p_taskid, o.id, o.al, o.pr, o.pd, o.fh, o.fq, o.av, CASE WHEN o.done THEN NULL ELSE 8030 END
      FROM o ORDER BY o.n;
$$;

CREATE OR REPLACE PROCEDURE alloc_task(p_taskid integer, p_rollbackshort boolean, p_rollbackthreashold integer)
LANGUAGE plpgsql AS $$
DECLARE
    tk record;
    ty record;
    prm record;
    o record;
    l ORDERLINE%ROWTYPE;
    l_on1 boolean; l_on2 boolean; l_on3 boolean; l_att1 text; l_att2 text; l_att3 text;
    l_value numeric; l_valueon integer;
    invalid constant text :=
        'Invalid parameter set up in the allocation type.  Please contact your systems administrator.';
    frag text;
    orderby text := '';
    grp text[] := ARRAY['', '', ''];
    gi integer := 1;
    dm integer;
    dmode integer[] := ARRAY[0, 0];
    dk bigint[] := ARRAY[0, 0]::bigint[];
    v_newtask integer;
    partialfirst boolean := false;
    expirycol text;
    valuecol text;
    preventmode text;
    v_uid integer;
    targets text[];
    targetids integer[];
    stagingarea integer;
    expeditearea integer;
    f_fullhufirst boolean; f_packfull boolean; f_mixed boolean; f_within boolean; f_ptl boolean;
    f_stage boolean; f_notarget boolean; f_expfull boolean; f_areaonly boolean; f_pu boolean; f_bin boolean;
    f_open boolean; f_ignorecust boolean; f_usevalue boolean; f_overvalue boolean; f_acp integer;
    basesql text;
    v_key text;
    v_load text;
    stalekeys integer[];
    v_kid integer;
    v_nkeys integer := 0;
    rerouted boolean;
    b_id integer[]; b_al integer[]; b_pr integer[]; b_pd integer[]; b_fh integer[]; b_fq integer[]; b_av numeric[];
    pass1areas integer[];
    pass2areas integer[];
    seen integer[];
    ncands integer;
    i integer;
    passareas integer[];
    filtertypes boolean;
    hutypes integer[];
    need integer; needvalue numeric; byvalue boolean;
    l_al integer; l_pr integer; l_pd integer; l_fh integer; l_fq integer; l_av numeric;
    o_al integer; o_pr integer; o_pd integer; o_fh integer; o_fq integer; o_av numeric;
    o_rolledback boolean;
    o_redo boolean := false;
    writeevery constant integer := 256;
    ocur refcursor;
    w_id integer[] := '{}'; w_al integer[] := '{}'; w_pr integer[] := '{}'; w_pd integer[] := '{}';
    w_fh integer[] := '{}'; w_fq integer[] := '{}'; w_av numeric[] := '{}'; w_done boolean[] := '{}';
    wo_id integer[] := '{}'; wo_al integer[] := '{}'; wo_pr integer[] := '{}'; wo_pd integer[] := '{}';
    wo_fh integer[] := '{}'; wo_fq integer[] := '{}'; wo_av numeric[] := '{}'; wo_done boolean[] := '{}';
    t_ordered integer := 0; t_al integer := 0; t_pr integer := 0; t_pd integer := 0; t_full integer := 0;
    t_short integer := 0;
    routed integer[];
    v_status integer;
    v_units integer;
    taken boolean;
    ntaken integer;
    -- The HUs the line took stock into, and whether the task held taken lines before the
    -- run: only there can a line of the HU already hold the order line's units.
    filled integer[];
    taskhadlines boolean;
    domerge boolean;
    -- The kept stock's keys (search key: its number in alloc_cand), and as they stood when
    -- the order began, for an order that is undone.
    ckeys jsonb := '{}';
    ckeys_order jsonb;
    -- Searches of which only the first candidates are kept, and the rows each search keeps:
    -- a line that walks past them reads the search again.
    partkids integer[] := '{}';
    partkids_order integer[];
    kleft integer[] := '{}';
    kleft_order integer[];
    v_cap integer;
    v_rows integer;
    reload boolean;
    marked integer[];
    takenline integer;
    takenkids integer[];
    cand_id integer; cand_hu integer; cand_item integer; cand_qty integer; cand_type integer; cand_route integer;
    cand_rtype integer; cand_rarea integer; cand_area integer; cand_exp text; cand_value numeric;
    cand_lines integer; cand_items integer; cand_bin integer;
    cand_task integer;
    passedover integer[];
    searchagain boolean;
    intarget boolean;
    despatchunit boolean;
    cval numeric;
    now_ts timestamp := localtimestamp;
BEGIN
    SELECT * INTO tk FROM TASKS WHERE TASKID = p_taskid;
    IF NOT FOUND THEN
        RETURN; -- the caller reports the missing task
    END IF;
    DELETE FROM TASKS_SUMMARYLINE WHERE TASKID = p_taskid;
    DELETE FROM TASKS_SUMMARY WHERE TASKID = p_taskid;
    UPDATE TASKS SET LASTERROR = NULL WHERE TASKID = p_taskid;
    v_uid := tk.CREATEUID;
    BEGIN
        SELECT * INTO ty FROM ALLOCATETYPES WHERE ALLOCATETYPEID = tk.ALLOCATETYPEID;
        IF NOT FOUND THEN
            RAISE EXCEPTION 'The allocation type % of task % does not exist.', tk.ALLOCATETYPEID, p_taskid;
        END IF;
        f_fullhufirst := ty.FULLHUFIRST = 1;
        f_packfull := ty.PACKFULLHUS = 1;
        f_mixed := ty.USEMIXEDHUS = 1;
        f_within := coalesce(ty.WITHINEXPIRY, 0) = 1;
        f_ptl := coalesce(ty.PTLINTEGRATION, 0) = 1;
        f_stage := coalesce(ty.STAGEBEFOREPACKING, 0) = 1;
        f_notarget := ty.NOTARGETROUTE = 1;
        f_expfull := ty.EXPEDITEFULLHUS = 1;
        f_areaonly := coalesce(ty.TARGETAREAONLY, 0) = 1;
        f_pu := coalesce(ty.TARGETDEDICATEDPU, 0) = 1;
        f_bin := coalesce(ty.TARGETDEDICATEDBIN, 0) = 1;
        f_open := coalesce(ty.TARGETOPENBIN, 0) = 1;
        f_ignorecust := coalesce(ty.IGNORECUSTOMER, 0) = 1;
        f_usevalue := coalesce(ty.USEITEMATTVALUE, 0) = 1;
        f_overvalue := coalesce(ty.ITEMATTVALUEOVERALLOCATE, 0) = 1;
        f_acp := CASE WHEN coalesce(ty.USEAUTOCREATEPACKING, 0) = 1 THEN 1 ELSE 0 END;
        stagingarea := ty.STAGINGAREAID;
        expeditearea := ty.EXPEDITEAREAID;
        targets := ARRAY(SELECT trim(x) FROM unnest(string_to_array(coalesce(ty.TARGETAREAIDLIST, ''), ',')) x
                          WHERE trim(x) <> '');
        targetids := ARRAY(SELECT x::integer FROM unnest(targets) x);
        hutypes := ARRAY(SELECT trim(x)::integer FROM unnest(string_to_array(coalesce(ty.SOURCEHUTYPEIDLIST, ''), ',')) x
                          WHERE trim(x) <> '');

        -- The stock order from the fixed fragments of the type's active parameters.
        FOR prm IN SELECT p.PARAMETERNAME, p.PARAMETERVALUE FROM ALLOCATETYPES_INVORDER p
                    WHERE p.ALLOCATETYPEID = ty.ALLOCATETYPEID AND p.ACTIVEIND = 1 ORDER BY p.SORTINDEX LOOP
            IF orderby = '' AND ty.ISUNPACK = 1 THEN
                orderby := ', ar.flowthrougharea DESC';
                grp[gi] := grp[gi] || ', ar.flowthrougharea DESC';
            END IF;
            frag := CASE prm.PARAMETERNAME
                WHEN 'Partial HU' THEN CASE WHEN prm.PARAMETERVALUE = 'Enabled' THEN ', hl.TaskID NULLS last' ELSE '' END
                WHEN 'HU types' THEN CASE WHEN prm.PARAMETERVALUE = 'Storage -> Pick' THEN ', hh.HUTypeID' ELSE ', hh.HUTypeID DESC' END
                WHEN 'Areas' THEN CASE WHEN prm.PARAMETERVALUE = 'Sorted ascending' THEN ', ar.AreaNo' ELSE ', ar.AreaNo DESC' END
                WHEN 'HU Expiry' THEN CASE WHEN prm.PARAMETERVALUE = 'Sorted ascending' THEN ', hh.HUEXPIRYDATE NULLS LAST' ELSE ', hh.HUEXPIRYDATE DESC NULLS FIRST' END
                WHEN 'Bin number' THEN CASE WHEN prm.PARAMETERVALUE = 'Sorted ascending' THEN ', bn.BinNo' ELSE ', bn.BinNo DESC' END
                WHEN 'HU Stack date' THEN CASE WHEN prm.PARAMETERVALUE = 'FIFO' THEN ', hh.StackDate NULLS LAST' ELSE ', hh.StackDate DESC' END
                WHEN 'HU Create date' THEN CASE WHEN prm.PARAMETERVALUE = 'FIFO' THEN ', hh.CreateDate' ELSE ', hh.CreateDate DESC' END
                WHEN 'HU number' THEN CASE WHEN prm.PARAMETERVALUE = 'Sorted ascending' THEN ', hh.HUNO' ELSE ', hh.HUNO DESC' END
                WHEN 'Stock age' THEN CASE WHEN prm.PARAMETERVALUE = 'FIFO' THEN ', hl.CreateDate' ELSE ', hl.CreateDate DESC' END
                WHEN 'Stock quantity' THEN CASE WHEN prm.PARAMETERVALUE = 'Smallest first' THEN ', hl.UnitQty' ELSE ', hl.UnitQty DESC' END
                WHEN 'Item Att 1' THEN CASE WHEN prm.PARAMETERVALUE = 'Sorted ascending' THEN ', it.ItemAtt1' ELSE ', it.ItemAtt1 DESC' END
                WHEN 'Item Att 2' THEN CASE WHEN prm.PARAMETERVALUE = 'Sorted ascending' THEN ', it.ItemAtt2' ELSE ', it.ItemAtt2 DESC' END
                WHEN 'Item Att Value 1' THEN CASE WHEN prm.PARAMETERVALUE = 'Sorted ascending' THEN ', it.ItemAttValue1 NULLS LAST' ELSE ', it.ItemAttValue1 DESC' END
                WHEN 'Item Att Value 2' THEN CASE WHEN prm.PARAMETERVALUE = 'Sorted ascending' THEN ', it.ItemAttValue2 NULLS LAST' ELSE ', it.ItemAttValue2 DESC' END
                WHEN 'Item Att Value 3' THEN CASE WHEN prm.PARAMETERVALUE = 'Sorted ascending' THEN ', it.ItemAttValue3 NULLS LAST' ELSE ', it.ItemAttValue3 DESC' END
            END;
            IF frag IS NULL THEN
                RAISE EXCEPTION '%', invalid;
            END IF;
            IF prm.PARAMETERNAME = 'Partial HU' AND prm.PARAMETERVALUE = 'Enabled' THEN
                partialfirst := true;
            END IF;
            orderby := orderby || frag;
            -- The kept stock carries the order as ranks of the fixed keys between the two keys
            -- the run itself changes (task, quantity), which are kept as they change; a key
            -- named again adds nothing.
            dm := CASE frag WHEN ', hl.TaskID NULLS last' THEN 1 WHEN ', hl.UnitQty' THEN 2
                            WHEN ', hl.UnitQty DESC' THEN 3 ELSE 0 END;
            IF dm = 0 THEN
                grp[gi] := grp[gi] || frag;
            ELSIF NOT (CASE WHEN dm = 1 THEN 1 = any(dmode) ELSE 2 = any(dmode) OR 3 = any(dmode) END) THEN
                dmode[gi] := dm;
                gi := gi + 1;
            END IF;
        END LOOP;
        -- HULINEID last, so equal keys come in one order on every path.
        orderby := ' order by ' || CASE WHEN orderby = '' THEN '' ELSE substr(orderby, 3) || ', ' END || 'hl.HULINEID';

        expirycol := lower(trim(both '''' from trim(coalesce(ty.EXPIRYFIELD, ''))));
        IF expirycol = '' THEN
            expirycol := NULL;
        ELSIF expirycol NOT IN ('itematt1', 'itematt2', 'itematt3', 'itematt4', 'itematt5') THEN
            RAISE EXCEPTION '%', invalid;
        END IF;
        valuecol := lower(trim(both '''' from trim(coalesce(ty.USEITEMATTVALUEX, ''))));
        IF valuecol = '' THEN
            valuecol := NULL;
        ELSIF valuecol NOT IN ('itemattvalue1', 'itemattvalue2', 'itemattvalue3') THEN
            RAISE EXCEPTION '%', invalid;
        END IF;
        IF f_usevalue AND valuecol IS NULL THEN
            RAISE EXCEPTION '%', invalid;
        END IF;

        -- The stock a search finds is read once per search (product, attributes, customer,
        -- pass) and kept in a table of the session's own, which every write of the run to
        -- that stock changes too; each line walks it in the stock order. The table's
        -- changes are undone with the order's work when the order is rolled back.
        IF to_regclass('pg_temp.alloc_cand') IS NULL THEN
            CREATE TEMP TABLE alloc_cand ON COMMIT DROP AS
            SELECT 0 AS KID, hl.HULINEID, hl.HUID, hl.ITEMID, hl.UNITQTY,
                   hh.HUTYPEID, hh.ROUTEID, hh.BINID, bn.AREAID, r.ROUTETYPEID, r.AREAID AS ROUTEAREAID,
                   ''::text AS EXPIRYVALUE,
                   0::numeric AS ITEMATTVALUE, hl.TASKID, 0 AS G1, 0::bigint AS D1, 0 AS G2, 0::bigint AS D2, 0 AS G3
              FROM HULINE hl, HUHEADER hh, BINS bn, HUROUTE r WITH NO DATA;
            CREATE INDEX alloc_cand_key ON alloc_cand (KID, G1, D1, G2, D2, G3, HULINEID);
            CREATE INDEX alloc_cand_hu ON alloc_cand (HUID);
        END IF;
        DELETE FROM alloc_cand;

        basesql := 'insert into alloc_cand select $13, hl.HULINEID, hl.HUID, hl.ITEMID, hl.UNITQTY, hh.HUTYPEID, '
            -- The route only for a routed HU (the kept plan may scan the routes the run adds).
            || 'hh.ROUTEID, hh.BINID, bn.AREAID, case when hh.ROUTEID is not null then (select r.ROUTETYPEID from HUROUTE r '
            || 'where r.ROUTEID = hh.ROUTEID) end as ROUTETYPEID, case when hh.ROUTEID is not null then '
            || '(select r.AREAID from HUROUTE r where r.ROUTEID = hh.ROUTEID) end as ROUTEAREAID, '
            || CASE WHEN expirycol IS NULL THEN 'null::text' ELSE 'trim(it.' || expirycol || ')' END || ' as EXPIRYVALUE, '
            || CASE WHEN f_usevalue THEN 'coalesce(it.' || valuecol || ', 0)::numeric' ELSE '0::numeric' END
            || ' as ITEMATTVALUE, hl.TASKID, '
            || (SELECT string_agg(CASE WHEN k % 2 = 1 THEN
                                      CASE WHEN grp[k / 2 + 1] = '' THEN '0'
                                           ELSE 'dense_rank() over (order by ' || substr(grp[k / 2 + 1], 3) || ')' END
                                  ELSE CASE dmode[k / 2] WHEN 1 THEN 'coalesce(hl.TaskID::bigint, 2147483648)'
                                                         WHEN 2 THEN 'coalesce(hl.UnitQty::bigint, 2147483648)'
                                                         WHEN 3 THEN 'coalesce(-hl.UnitQty::bigint, -2147483649)'
                                                         ELSE '0' END END, ', ' ORDER BY k)
                  FROM generate_series(1, 5) k) || ' '
            || 'from ITEMS it left join HULINE hl on hl.ITEMID = it.ITEMID '
            || 'left join HUHEADER hh on hh.HUID = hl.HUID left join BINS bn on bn.BINID = hh.BINID '
            || 'left join AREAS ar on ar.AREAID = bn.AREAID '
            || 'where hl.STATUSID = 1070 and hh.STATUSID = 1053 and it.PRODUCTID = $1 and bn.AREAID = any($2) '
            || 'and ($3 is null or it.ITEMATT1 is not distinct from $4) '
            || 'and ($5 is null or it.ITEMATT2 is not distinct from $6) '
            || 'and ($7 is null or it.ITEMATT3 is not distinct from $8) '
            || 'and (not $9 or hh.HUTYPEID = any($10)) '
            || 'and ($11 or it.CUSTOMERID = $12)'
            -- The first $14 candidates only (null: all of them).
            || orderby || ' limit $14';
        -- Both are planned once per session and text (a dynamic statement would be planned
        -- again for every line); the kept stock's columns are named as the stock order's.
        v_load := 'alloc_load_' || md5(basesql);
        IF NOT EXISTS (SELECT 1 FROM pg_prepared_statements WHERE name = v_load) THEN
            EXECUTE format('PREPARE %I (integer, integer[], integer, text, integer, text, integer, '
                           'text, boolean, integer[], boolean, integer, integer, integer) AS %s', v_load, basesql);
        END IF;
        pass1areas := ARRAY(SELECT trim(x)::integer FROM unnest(string_to_array(coalesce(ty.FULLHUSOURCEAREAIDLIST, ''), ',')) x WHERE trim(x) <> '');
        pass2areas := ARRAY(SELECT trim(x)::integer FROM unnest(string_to_array(coalesce(ty.SOURCEAREAIDLIST, ''), ',')) x WHERE trim(x) <> '');

        SELECT trim(k.KEY_VALUE) INTO preventmode FROM SYSTEMKEYS k WHERE k.KEY_NAME = 'PREVENT_ALLOC_MODE';
        PERFORM 1 FROM ORDERLINE WHERE TASKID = p_taskid ORDER BY ORDERLINEID FOR UPDATE;
        taskhadlines := EXISTS (SELECT 1 FROM HULINE WHERE TASKID = p_taskid AND STATUSID <> 1070);

        -- The order's lines come with the order: a kept plan that looked them up per order
        -- would walk the whole task's lines for every order.
        OPEN ocur FOR SELECT oh.ORDERID, sum(ol.QTYNW)::integer AS ORDERED,
                             array_agg(ol ORDER BY ol.ORDERLINEID) FILTER (WHERE ol.QTYNW > 0) AS LINES
                        FROM ORDERHEADER oh JOIN ORDERLINE ol ON ol.ORDERID = oh.ORDERID
                       WHERE ol.TASKID = p_taskid AND (oh.MODEID IS NULL OR oh.MODEID::text <> coalesce(preventmode, ''))
                       GROUP BY oh.ORDERID ORDER BY oh.ORDERID;
        <<orders>>
        LOOP
            -- Finished orders are written a few hundred at a time, outside any order's work
            -- that may yet be undone.
            IF cardinality(wo_id) >= writeevery THEN
                PERFORM alloc_write_orders(p_taskid, f_acp, w_id, w_al, w_pr, w_pd, w_fh, w_fq, w_av, w_done,
                                           wo_id, wo_al, wo_pr, wo_pd, wo_fh, wo_fq, wo_av, wo_done);
                w_id := '{}'; w_al := '{}'; w_pr := '{}'; w_pd := '{}'; w_fh := '{}'; w_fq := '{}'; w_av := '{}';
                w_done := '{}';
                wo_id := '{}'; wo_al := '{}'; wo_pr := '{}'; wo_pd := '{}'; wo_fh := '{}'; wo_fq := '{}';
                wo_av := '{}'; wo_done := '{}';
            END IF;
            -- A block is a subtransaction, with an id of its own once it writes: past a few
            -- dozen in one transaction every other session's visibility checks slow down.
            -- When short orders are not undone, one block holds every order up to the next write.
            BEGIN
                LOOP
                    IF NOT o_redo THEN
                        FETCH ocur INTO o;
                        EXIT orders WHEN NOT FOUND;
                    END IF;
                    o_rolledback := o_redo;
                    o_redo := false;
                    o_al := 0; o_pr := 0; o_pd := 0; o_fh := 0; o_fq := 0; o_av := 0;
                    b_id := '{}'; b_al := '{}'; b_pr := '{}'; b_pd := '{}'; b_fh := '{}'; b_fq := '{}'; b_av := '{}';
                    ckeys_order := ckeys;
                    partkids_order := partkids;
                    kleft_order := kleft;
                    FOREACH l IN ARRAY CASE WHEN o_rolledback THEN '{}' ELSE coalesce(o.LINES, '{}') END LOOP
                        l_on1 := l.ITEMATT1ENABLED = 1; l_att1 := CASE WHEN l_on1 THEN l.ITEMATT1 END;
                        l_on2 := l.ITEMATT2ENABLED = 1; l_att2 := CASE WHEN l_on2 THEN l.ITEMATT2 END;
                        l_on3 := l.ITEMATT3ENABLED = 1; l_att3 := CASE WHEN l_on3 THEN l.ITEMATT3 END;
                        l_value := CASE valuecol WHEN 'itemattvalue1' THEN coalesce(l.ITEMATTVALUE1, 0)
                                                 WHEN 'itemattvalue2' THEN coalesce(l.ITEMATTVALUE2, 0)
                                                 WHEN 'itemattvalue3' THEN coalesce(l.ITEMATTVALUE3, 0) ELSE 0 END;
                        l_valueon := CASE valuecol WHEN 'itemattvalue1' THEN l.ITEMATTVALUE1ENABLED
                                                   WHEN 'itemattvalue2' THEN l.ITEMATTVALUE2ENABLED
                                                   WHEN 'itemattvalue3' THEN l.ITEMATTVALUE3ENABLED END;
                        need := l.QTYNW;
                        IF need < 1 THEN
                            RAISE EXCEPTION 'SYSERR774: Cannot allocate a zero (or less) ordered quantity';
                        END IF;
                        byvalue := f_usevalue AND l_valueon = 1;
                        needvalue := l_value;
                        l_al := 0; l_pr := 0; l_pd := 0; l_fh := 0; l_fq := 0; l_av := 0;
                        routed := '{}';
                        filled := '{}';
                        -- Pass 1 whole units, pass 2 units; each reads its first 16 candidates, then
                        -- the rest when those did not do.
                        FOR v_pass IN 1..2 LOOP
                            EXIT WHEN CASE WHEN byvalue THEN needvalue <= 0 ELSE need <= 0 END;
                            CONTINUE WHEN v_pass = 1 AND NOT f_fullhufirst;
                            IF v_pass = 1 THEN
                                passareas := pass1areas;
                                filtertypes := false;
                            ELSE
                                passareas := pass2areas;
                                filtertypes := true;
                                CONTINUE WHEN cardinality(hutypes) = 0;
                            END IF;
                            CONTINUE WHEN coalesce(cardinality(passareas), 0) = 0;
                            v_key := format('%s|%s|%s|%s|%s|%s', v_pass, l.PRODUCTID,
                                            CASE WHEN l_on1 THEN quote_nullable(l_att1) ELSE '-' END,
                                            CASE WHEN l_on2 THEN quote_nullable(l_att2) ELSE '-' END,
                                            CASE WHEN l_on3 THEN quote_nullable(l_att3) ELSE '-' END,
                                            CASE WHEN f_ignorecust THEN '-' ELSE quote_nullable(l.CUSTOMERID) END);
                            -- A take that finds its stock changed searches again, past the candidates
                            -- this line could not take.
                            passedover := '{}';
                            LOOP
                                searchagain := false;
                                seen := '{}';
                                FOR v_phase IN 1..2 LOOP
                                    v_kid := (ckeys ->> v_key)::integer;
                                    -- A search kept in part serves only as far as it reaches.
                                    reload := v_kid = any(partkids) AND (v_phase = 2 OR kleft[v_kid] < 16);
                                    IF reload THEN
                                        DELETE FROM alloc_cand WHERE KID = v_kid;
                                        partkids := array_remove(partkids, v_kid);
                                    END IF;
                                    IF v_kid IS NULL OR reload THEN
                                        IF v_kid IS NULL THEN
                                            v_nkeys := v_nkeys + 1;
                                            v_kid := v_nkeys;
                                        END IF;
                                        -- A line that asks for its first few reads the first of them only.
                                        v_cap := CASE WHEN v_phase = 1 THEN 48 END;
                                        EXECUTE format('EXECUTE %I (%L, %L, %L, %L, %L, %L, %L, %L, %L, %L, %L, %L, %L, %L)', v_load,
                                             l.PRODUCTID, passareas, CASE WHEN l_on1 THEN 1 END, l_att1,
                                             CASE WHEN l_on2 THEN 1 END, l_att2, CASE WHEN l_on3 THEN 1 END, l_att3,
                                             filtertypes, hutypes, f_ignorecust, l.CUSTOMERID, v_kid, v_cap);
                                        -- (A prepared statement run this way reports no row count.)
                                        SELECT count(*) INTO v_rows FROM alloc_cand WHERE KID = v_kid;
                                        kleft[v_kid] := v_rows;
                                        IF v_rows >= v_cap THEN
                                            partkids := partkids || v_kid;
                                        END IF;
                                        ckeys := ckeys || jsonb_build_object(v_key, v_kid);
                                    END IF;
                                    ncands := 0;
                                    -- Straight into the variables: one assignment per field per candidate costs.
                                    FOR cand_id, cand_hu, cand_item, cand_qty, cand_type, cand_route,
                                        cand_bin, cand_area, cand_rtype, cand_rarea, cand_exp, cand_value, cand_task
                                     IN SELECT a.HULINEID, a.HUID, a.ITEMID, a.UNITQTY, a.HUTYPEID,
                                               coalesce(a.ROUTEID, 0), a.BINID, coalesce(a.AREAID, 0), coalesce(a.ROUTETYPEID, 0),
                                               coalesce(a.ROUTEAREAID, 0), coalesce(a.EXPIRYVALUE, ''), a.ITEMATTVALUE, a.TASKID
                                               FROM alloc_cand a WHERE a.KID = v_kid
                                              ORDER BY a.KID, a.G1, a.D1, a.G2, a.D2, a.G3, a.HULINEID
                                              LIMIT CASE WHEN v_phase = 1 THEN 16 END LOOP
                                        ncands := ncands + 1;
                                        EXIT WHEN CASE WHEN byvalue THEN needvalue <= 0 ELSE need <= 0 END;
                                        CONTINUE WHEN cand_id = any(seen) OR cand_id = any(passedover);
                                        seen := seen || cand_id;
                                        intarget := cand_area <> 0 AND cand_area::text = any(targets);
                                        IF v_pass = 1 OR f_packfull THEN
                                            SELECT count(*) INTO cand_lines FROM HULINE x WHERE x.HUID = cand_hu;
                                        END IF;
                                        taken := false;
                                        IF v_pass = 1 THEN
                                            -- An unrouted single-line HU that is no pick unit, not more than needed, not expired.
                                            CONTINUE WHEN cand_route <> 0 OR cand_type = 2 OR cand_lines <> 1;
                                            IF byvalue THEN
                                                CONTINUE WHEN cand_value * cand_qty > needvalue AND NOT f_overvalue;
                                            ELSE
                                                CONTINUE WHEN cand_qty > need;
                                            END IF;
                                            CONTINUE WHEN expirycol IS NOT NULL AND NOT alloc_expiry_allows(cand_exp, f_within, now_ts);
                                            v_status := CASE WHEN f_packfull THEN 1300 WHEN intarget THEN 1105 ELSE 1100 END;
                                            v_units := cand_qty;
                                            despatchunit := v_status = 1300;
                                        ELSE
                                            IF cand_route <> 0 THEN
                                                CONTINUE WHEN NOT ((cand_rtype = 200 AND cand_rarea <> 0 AND cand_rarea::text = any(targets))
                                                    OR (f_stage AND cand_rtype = 200 AND cand_rarea <> 0 AND cand_rarea = stagingarea));
                                            END IF;
                                            IF NOT intarget THEN
                                                CONTINUE WHEN cand_type = 2 AND NOT f_ptl;
                                                IF NOT f_mixed THEN
                                                    SELECT count(DISTINCT x.ITEMID) INTO cand_items FROM HULINE x WHERE x.HUID = cand_hu;
                                                    CONTINUE WHEN cand_items > 1;
                                                END IF;
                                            END IF;
                                            CONTINUE WHEN expirycol IS NOT NULL AND NOT alloc_expiry_allows(cand_exp, f_within, now_ts);
                                            CONTINUE WHEN byvalue AND NOT cand_value * cand_qty > 0;
                                            IF NOT byvalue THEN
                                                v_units := least(need, cand_qty);
                                            ELSE
                                                cval := cand_value * cand_qty;
                                                CONTINUE WHEN cval > needvalue AND NOT f_overvalue;
                                                IF cval > needvalue AND cand_qty >= 2 THEN
                                                    v_units := least(cand_qty, ceil(needvalue / cand_value - 1e-9)::integer);
                                                ELSE
                                                    v_units := cand_qty;
                                                END IF;
                                            END IF;
                                            CONTINUE WHEN v_units < 1;
                                            v_status := CASE WHEN intarget THEN 1105 ELSE 1100 END;
                                            despatchunit := false;
                                            IF v_units >= cand_qty AND f_packfull AND cand_lines = 1 THEN
                                                v_status := 1300;
                                                despatchunit := true;
                                            END IF;
                                        END IF;

                                        -- Taken only while still the stock the search saw (the line, its HU, bin,
                                        -- area and expiry: the kept stock is only a guess) and nobody holds it, in
                                        -- one statement with everything the take writes: the unit's stock print is
                                        -- then written once. With PartialHUFirst the HU's other available lines carry
                                        -- the task (mk), so the stock order takes opened HUs first; another run's
                                        -- stock is left alone, not waited for. The statement holds only what every
                                        -- take runs (each part costs its start on every take); the kept stock
                                        -- follows the marks, and the rare join into a line below, apart.
                                        domerge := taskhadlines OR cand_hu = any(filled);
                                        IF v_units < cand_qty THEN
                                            v_newtask := CASE WHEN partialfirst THEN p_taskid ELSE cand_task END;
                                            FOR i IN 1..2 LOOP
                                                dk[i] := CASE dmode[i] WHEN 1 THEN coalesce(v_newtask::bigint, 2147483648)
                                                                       WHEN 2 THEN (cand_qty - v_units)::bigint
                                                                       WHEN 3 THEN -(cand_qty - v_units)::bigint ELSE 0 END;
                                            END LOOP;
                                            WITH cl AS (SELECT hl.HULINEID, hl.CREATEDATE, hl.CREATEUID FROM HULINE hl
                                                 WHERE hl.HULINEID = cand_id AND hl.STATUSID = 1070 AND hl.UNITQTY = cand_qty
                                                   AND hl.HUID = cand_hu AND hl.ITEMID = cand_item
                                                   AND EXISTS (SELECT 1 FROM HUHEADER hh JOIN BINS bn ON bn.BINID = hh.BINID
                                                                WHERE hh.HUID = hl.HUID AND hh.STATUSID = 1053
                                                                  AND hh.HUTYPEID = cand_type AND hh.BINID = cand_bin
                                                                  AND bn.AREAID = cand_area
                                                                  AND (expirycol IS NULL OR (SELECT coalesce(trim(CASE expirycol
                                                                       WHEN 'itematt1' THEN it.ITEMATT1 WHEN 'itematt2' THEN it.ITEMATT2
                                                                       WHEN 'itematt3' THEN it.ITEMATT3 WHEN 'itematt4' THEN it.ITEMATT4
                                                                       ELSE it.ITEMATT5 END), '') = cand_exp
                                                                       FROM ITEMS it WHERE it.ITEMID = hl.ITEMID)))
                                                   FOR UPDATE OF hl SKIP LOCKED),
                                             r AS (UPDATE HULINE h SET UNITQTY = h.UNITQTY - v_units,
                                                          TASKID = CASE WHEN partialfirst THEN p_taskid ELSE h.TASKID END
                                                     FROM cl WHERE h.HULINEID = cl.HULINEID RETURNING h.HULINEID),
                                             mk AS (UPDATE HULINE h SET TASKID = p_taskid
                                                      FROM (SELECT x.HULINEID FROM HULINE x WHERE partialfirst AND x.HUID = cand_hu
                                                               AND x.STATUSID = 1070 AND x.HULINEID <> cand_id
                                                               AND EXISTS (SELECT 1 FROM cl)
                                                             ORDER BY x.HULINEID FOR UPDATE OF x SKIP LOCKED) ml
                                                     WHERE h.HULINEID = ml.HULINEID RETURNING h.HULINEID),
                                             nl AS (INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, ORDERLINEID, TASKID, CREATEDATE,
                                                                       CREATEUID, STATUSID, PTLINTALLOC)
                                                   SELECT nextval('gen_hulineid'), cand_hu, cand_item, v_units, l.ORDERLINEID,
                                                          p_taskid, cl.CREATEDATE, cl.CREATEUID, v_status,
                                                          CASE WHEN f_ptl THEN 1 ELSE 0 END
                                                     FROM cl RETURNING HULINEID),
                                             kc AS (UPDATE alloc_cand SET UNITQTY = cand_qty - v_units, TASKID = v_newtask,
                                                           D1 = dk[1], D2 = dk[2]
                                                     WHERE HUID = cand_hu AND HULINEID = cand_id AND EXISTS (SELECT 1 FROM cl))
                                            SELECT (SELECT count(*) FROM cl), NULL::integer[], (SELECT array_agg(HULINEID) FROM mk),
                                                   (SELECT HULINEID FROM nl)
                                              INTO ntaken, takenkids, marked, takenline;
                                        ELSE
                                            WITH cl AS (SELECT hl.HULINEID FROM HULINE hl
                                                 WHERE hl.HULINEID = cand_id AND hl.STATUSID = 1070 AND hl.UNITQTY = cand_qty
                                                   AND hl.HUID = cand_hu AND hl.ITEMID = cand_item
                                                   AND EXISTS (SELECT 1 FROM HUHEADER hh JOIN BINS bn ON bn.BINID = hh.BINID
                                                                WHERE hh.HUID = hl.HUID AND hh.STATUSID = 1053
                                                                  AND hh.HUTYPEID = cand_type AND hh.BINID = cand_bin
                                                                  AND bn.AREAID = cand_area
                                                                  AND (expirycol IS NULL OR (SELECT coalesce(trim(CASE expirycol
                                                                       WHEN 'itematt1' THEN it.ITEMATT1 WHEN 'itematt2' THEN it.ITEMATT2
                                                                       WHEN 'itematt3' THEN it.ITEMATT3 WHEN 'itematt4' THEN it.ITEMATT4
                                                                       ELSE it.ITEMATT5 END), '') = cand_exp
                                                                       FROM ITEMS it WHERE it.ITEMID = hl.ITEMID)))
                                                   FOR UPDATE OF hl SKIP LOCKED),
                                             mk AS (UPDATE HULINE h SET TASKID = p_taskid
                                                      FROM (SELECT x.HULINEID FROM HULINE x WHERE partialfirst AND x.HUID = cand_hu
                                                               AND x.STATUSID = 1070 AND x.HULINEID <> cand_id
                                                               AND EXISTS (SELECT 1 FROM cl)
                                                             ORDER BY x.HULINEID FOR UPDATE OF x SKIP LOCKED) ml
                                                     WHERE h.HULINEID = ml.HULINEID RETURNING h.HULINEID),
                                             u AS (UPDATE HULINE h SET STATUSID = v_status, TASKID = p_taskid,
                                                          ORDERLINEID = l.ORDERLINEID, PTLINTALLOC = CASE WHEN f_ptl THEN 1 ELSE 0 END
                                                     FROM cl WHERE h.HULINEID = cl.HULINEID
                                                    RETURNING h.HULINEID),
                                             kc AS (DELETE FROM alloc_cand WHERE HUID = cand_hu AND HULINEID = cand_id AND EXISTS (SELECT 1 FROM cl)
                                                    RETURNING KID)
                                            SELECT (SELECT count(*) FROM cl), (SELECT array_agg(KID) FROM kc),
                                                   (SELECT array_agg(HULINEID) FROM mk), cand_id
                                              INTO ntaken, takenkids, marked, takenline;
                                        END IF;
                                        -- A line of the HU that already holds the order line's units takes them, and
                                        -- the line just taken goes: looked for only where the line took stock into the
                                        -- HU before or the task held taken lines before the run.
                                        IF domerge AND ntaken > 0 THEN
                                            WITH j AS (SELECT x.HULINEID FROM HULINE x WHERE x.HUID = cand_hu
                                                          AND x.ITEMID = cand_item AND x.ORDERLINEID = l.ORDERLINEID
                                                          AND x.TASKID = p_taskid AND x.STATUSID = v_status
                                                          AND x.HULINEID <> takenline ORDER BY x.HULINEID LIMIT 1),
                                                 m AS (UPDATE HULINE h SET UNITQTY = h.UNITQTY + v_units,
                                                              PTLINTALLOC = CASE WHEN f_ptl THEN 1 ELSE 0 END
                                                         FROM j WHERE h.HULINEID = j.HULINEID RETURNING h.HULINEID)
                                            DELETE FROM HULINE h WHERE h.HULINEID = takenline AND EXISTS (SELECT 1 FROM m);
                                        END IF;
                                        IF ntaken = 0 THEN
                                            passedover := passedover || cand_id;
                                            -- Only held by another run: the kept stock still shows it right.
                                            PERFORM 1 FROM HULINE hl
                                             WHERE hl.HULINEID = cand_id AND hl.STATUSID = 1070 AND hl.UNITQTY = cand_qty
                                           AND hl.HUID = cand_hu AND hl.ITEMID = cand_item
                                           AND EXISTS (SELECT 1 FROM HUHEADER hh JOIN BINS bn ON bn.BINID = hh.BINID
                                                         JOIN ITEMS it ON it.ITEMID = hl.ITEMID
                                                        WHERE hh.HUID = hl.HUID AND hh.STATUSID = 1053 AND hh.HUTYPEID = cand_type
                                                          AND hh.BINID = cand_bin AND bn.AREAID = cand_area
                                                          AND (expirycol IS NULL OR coalesce(trim(CASE expirycol
                                                                   WHEN 'itematt1' THEN it.ITEMATT1 WHEN 'itematt2' THEN it.ITEMATT2
                                                                   WHEN 'itematt3' THEN it.ITEMATT3 WHEN 'itematt4' THEN it.ITEMATT4
                                                                   ELSE it.ITEMATT5 END), '') = cand_exp));
                                            CONTINUE WHEN FOUND;
                                            -- Changed since it was read: the product's kept stock is read again.
                                            stalekeys := ARRAY(SELECT e.value::integer FROM jsonb_each_text(ckeys) e
                                                                WHERE split_part(e.key, '|', 2) = l.PRODUCTID::text);
                                            DELETE FROM alloc_cand WHERE KID = any(stalekeys);
                                            ckeys := ckeys - ARRAY(SELECT e.key FROM jsonb_each_text(ckeys) e
                                                                    WHERE e.value::integer = any(stalekeys));
                                            searchagain := true;
                                            EXIT;
                                        END IF;
                                        filled := filled || cand_hu;
                                        IF marked IS NOT NULL THEN
                                            UPDATE alloc_cand a SET TASKID = p_taskid,
                                                   D1 = CASE WHEN dmode[1] = 1 THEN p_taskid ELSE a.D1 END,
                                                   D2 = CASE WHEN dmode[2] = 1 THEN p_taskid ELSE a.D2 END
                                             WHERE a.HUID = cand_hu AND a.HULINEID = any(marked);
                                        END IF;
                                        IF takenkids IS NOT NULL THEN
                                            FOREACH i IN ARRAY takenkids LOOP
                                                kleft[i] := kleft[i] - 1;
                                            END LOOP;
                                        END IF;
                                        -- A marked line moves up the stock order (it now carries the task). A
                                        -- search kept in part may hold it beyond its first candidates: the
                                        -- searches of its product are read again, and of every product when
                                        -- the line is kept in none.
                                        IF cardinality(marked) > 0 AND cardinality(partkids) > 0 THEN
                                            IF EXISTS (SELECT 1 FROM unnest(marked) m
                                                        WHERE NOT EXISTS (SELECT 1 FROM alloc_cand a WHERE a.HUID = cand_hu AND a.HULINEID = m)) THEN
                                                stalekeys := partkids;
                                            ELSE
                                                stalekeys := ARRAY(SELECT e.value::integer FROM jsonb_each_text(ckeys) e
                                                    WHERE e.value::integer = any(partkids)
                                                      AND split_part(e.key, '|', 2) IN (SELECT split_part(k.key, '|', 2)
                                                            FROM jsonb_each_text(ckeys) k
                                                           WHERE k.value::integer IN (SELECT a.KID FROM alloc_cand a
                                                                                       WHERE a.HUID = cand_hu
                                                                                         AND a.HULINEID = any(marked))));
                                            END IF;
                                            IF cardinality(stalekeys) > 0 THEN
                                                DELETE FROM alloc_cand WHERE KID = any(stalekeys);
                                                ckeys := ckeys - ARRAY(SELECT e.key FROM jsonb_each_text(ckeys) e
                                                                        WHERE e.value::integer = any(stalekeys));
                                                partkids := ARRAY(SELECT k FROM unnest(partkids) k WHERE NOT k = any(stalekeys));
                                            END IF;
                                        END IF;
                                        IF despatchunit THEN
                                            UPDATE HUHEADER SET HUTYPEID = 4 WHERE HUID = cand_hu AND HUTYPEID <> 4;
                                            -- Kept stock of a unit whose type changed is read again.
                                            stalekeys := ARRAY(SELECT DISTINCT a.KID FROM alloc_cand a WHERE a.HUID = cand_hu);
                                            IF cardinality(stalekeys) > 0 THEN
                                                DELETE FROM alloc_cand WHERE KID = any(stalekeys);
                                                ckeys := ckeys - ARRAY(SELECT e.key FROM jsonb_each_text(ckeys) e
                                                                        WHERE e.value::integer = any(stalekeys));
                                            END IF;
                                        END IF;

                                        -- Counted, and sent where it has to go.
                                        IF v_pass = 1 THEN
                                            l_fq := l_fq + v_units;
                                            l_fh := l_fh + 1;
                                        END IF;
                                        rerouted := false;
                                        IF v_status = 1300 THEN
                                            l_pd := l_pd + v_units;
                                            IF expeditearea IS NOT NULL AND NOT cand_hu = any(routed) THEN
                                                routed := routed || cand_hu;
                                                rerouted := true;
                                                PERFORM alloc_route_hu(cand_hu, 200, true, false, false, false, ARRAY[expeditearea],
                                                                       false, NULL, false, v_uid);
                                            END IF;
                                        ELSIF v_status = 1105 THEN
                                            l_pr := l_pr + v_units;
                                        ELSE
                                            l_al := l_al + v_units;
                                            IF NOT f_notarget AND NOT cand_hu = any(routed) THEN
                                                routed := routed || cand_hu;
                                                rerouted := true;
                                                IF f_stage THEN
                                                    PERFORM alloc_route_hu(cand_hu, 200, true, false, false, false,
                                                                           ARRAY[stagingarea]::integer[], false, NULL, false, v_uid);
                                                END IF;
                                                PERFORM alloc_route_hu(cand_hu, 200, f_areaonly, f_pu, f_bin, f_open, targetids,
                                                                       f_expfull, expeditearea, f_stage, v_uid);
                                            END IF;
                                        END IF;
                                        IF rerouted THEN
                                            -- The unit's route, as the kept stock shows it.
                                            UPDATE alloc_cand a SET ROUTEID = h.ROUTEID,
                                                   ROUTETYPEID = CASE WHEN h.ROUTEID IS NOT NULL THEN
                                                       (SELECT r.ROUTETYPEID FROM HUROUTE r WHERE r.ROUTEID = h.ROUTEID) END,
                                                   ROUTEAREAID = CASE WHEN h.ROUTEID IS NOT NULL THEN
                                                       (SELECT r.AREAID FROM HUROUTE r WHERE r.ROUTEID = h.ROUTEID) END
                                              FROM HUHEADER h WHERE h.HUID = cand_hu AND a.HUID = cand_hu;
                                        END IF;
                                        l_av := l_av + cand_value * v_units;
                                        needvalue := needvalue - cand_value * v_units;
                                        need := need - v_units;
                                    END LOOP;
                                    EXIT WHEN searchagain;
                                    EXIT WHEN CASE WHEN byvalue THEN needvalue <= 0 ELSE need <= 0 END;
                                    EXIT WHEN v_phase = 1 AND ncands < 16;
                                END LOOP;
                                EXIT WHEN NOT searchagain OR CASE WHEN byvalue THEN needvalue <= 0 ELSE need <= 0 END;
                            END LOOP;
                        END LOOP;

                        IF p_rollbackshort AND p_rollbackthreashold > (l_al + l_pr + l_pd)::float8 / l.QTYNW * 100 THEN
                            RAISE EXCEPTION USING ERRCODE = 'ZA100', MESSAGE = 'ROLLBACKORDER';
                        END IF;
                        b_id := b_id || l.ORDERLINEID; b_al := b_al || l_al; b_pr := b_pr || l_pr; b_pd := b_pd || l_pd;
                        b_fh := b_fh || l_fh; b_fq := b_fq || l_fq; b_av := b_av || l_av;
                        o_al := o_al + l_al; o_pr := o_pr + l_pr; o_pd := o_pd + l_pd;
                        o_fh := o_fh + l_fh; o_fq := o_fq + l_fq; o_av := o_av + l_av;
                    END LOOP;
                    IF o_rolledback THEN
                        -- It keeps its lines, with nothing given, and its summary row says it was
                        -- rolled back.
                        b_id := ARRAY(SELECT (x).ORDERLINEID FROM unnest(coalesce(o.LINES, '{}')) x);
                        b_al := array_fill(0, ARRAY[cardinality(b_id)]);
                        b_pr := b_al; b_pd := b_al; b_fh := b_al; b_fq := b_al;
                        b_av := array_fill(0::numeric, ARRAY[cardinality(b_id)]);
                    END IF;
                    w_id := w_id || b_id; w_al := w_al || b_al; w_pr := w_pr || b_pr; w_pd := w_pd || b_pd;
                    w_fh := w_fh || b_fh; w_fq := w_fq || b_fq; w_av := w_av || b_av;
                    w_done := w_done || array_fill(NOT o_rolledback, ARRAY[cardinality(b_id)]);
                    wo_id := wo_id || o.ORDERID; wo_al := wo_al || o_al; wo_pr := wo_pr || o_pr; wo_pd := wo_pd || o_pd;
                    wo_fh := wo_fh || o_fh; wo_fq := wo_fq || o_fq; wo_av := wo_av || o_av;
                    wo_done := wo_done || NOT o_rolledback;
                    t_ordered := t_ordered + o.ORDERED;
                    t_al := t_al + o_al; t_pr := t_pr + o_pr; t_pd := t_pd + o_pd;
                    IF o.ORDERED > 0 AND o_al + o_pr + o_pd = o.ORDERED THEN
                        t_full := t_full + 1;
                    ELSE
                        t_short := t_short + 1;
                    END IF;
                    -- An order that may be undone has a block of its own.
                    EXIT WHEN p_rollbackshort OR cardinality(wo_id) >= writeevery;
                END LOOP;
            EXCEPTION WHEN SQLSTATE 'ZA100' THEN
                -- The order's work is undone; it is done again, as a rolled back order.
                o_redo := true;
                ckeys := ckeys_order;
                partkids := partkids_order;
                kleft := kleft_order;
            END;
        END LOOP;
        CLOSE ocur;
        PERFORM alloc_write_orders(p_taskid, f_acp, w_id, w_al, w_pr, w_pd, w_fh, w_fq, w_av, w_done,
                                   wo_id, wo_al, wo_pr, wo_pd, wo_fh, wo_fq, wo_av, wo_done);
        UPDATE TASKS SET TOTALORDERED = t_ordered, TOTALALLOCATED = t_al, TOTALPICKREADY = t_pr, TOTALPACKED = t_pd,
                         FULLORDERS = t_full, SHORTORDERS = t_short
         WHERE TASKID = p_taskid;
    EXCEPTION WHEN OTHERS THEN
        UPDATE TASKS SET LASTERROR = SQLERRM WHERE TASKID = p_taskid;
    END;
END $$;
