-- Client version: the overnight orders of courier FED (service levels ONX and
-- ECO) move to the local courier OTD or KSN that serves the destination's
-- postal code, when that courier has a band that fits the unit. Every other
-- unit takes its order's service level.
CREATE OR REPLACE FUNCTION SP_SETDUSERVICELEVEL_QDM_002(ihuid integer)
RETURNS void
LANGUAGE plpgsql
AS $$
DECLARE
    vfromregion        varchar;
    vlines             integer;
    vcodes             integer;
    vorderid           integer;
    vcouriername       varchar;
    vorderservicelevel integer;
    vslcode            varchar;
    vpostalcode        varchar;
    vcreatedate        timestamp;
    vpriority          integer;
    vweight            double precision;
    vcube              double precision;
    vnewcourierid      integer;
    vnewcouriername    varchar;
    vdestregion        integer;
    vcouriercount      integer;
    vservicelevel      integer;
BEGIN
    IF upper(coalesce((SELECT k.KEY_VALUE FROM SYSTEMKEYS k WHERE k.KEY_NAME = 'CALCULATE_DU_SERVICELEVEL'), '')) = 'FALSE' THEN
        RETURN;
    END IF;
    vfromregion := upper(trim(coalesce((SELECT k.KEY_VALUE FROM SYSTEMKEYS k WHERE k.KEY_NAME = 'SERVICELEVEL_FROM_REGION'), '')));
    IF vfromregion IN ('0', '') THEN
        RETURN;
    END IF;

    SELECT o.ORDERID, c.COURIERNAME, o.SERVICELEVELID, s.SERVICELEVELCODE, trim(o.DESTPOSTALCODE), o.CREATEDATE, o.PRIORITY
      INTO vorderid, vcouriername, vorderservicelevel, vslcode, vpostalcode, vcreatedate, vpriority
      FROM HULINE l
      JOIN ORDERLINE ol ON ol.ORDERLINEID = l.ORDERLINEID
      JOIN ORDERHEADER o ON o.ORDERID = ol.ORDERID
      LEFT JOIN COURIERS c ON c.COURIERID = o.COURIERID
      LEFT JOIN SERVICELEVELS s ON s.SERVICELEVELID = o.SERVICELEVELID
     WHERE l.HUID = ihuid
     ORDER BY nullif(trim(o.DESTPOSTALCODE), '') IS NULL, o.ORDERID
     LIMIT 1;
    IF vorderid IS NULL THEN
        RETURN;
    END IF;
    SELECT h.HUWEIGHT, d.DIMCUBE
      INTO vweight, vcube
      FROM HUHEADER h
      LEFT JOIN DIMENSIONS d ON d.DIMENSIONID = h.DIMENSIONID
     WHERE h.HUID = ihuid;

    IF NOT (coalesce(vcouriername, '') = 'FED' AND coalesce(vslcode, '') IN ('ONX', 'ECO')) THEN
        UPDATE HUHEADER SET SERVICELEVELID = vorderservicelevel WHERE HUID = ihuid;
        RETURN;
    END IF;

    SELECT count(*), count(DISTINCT nullif(trim(o.DESTPOSTALCODE), ''))
      INTO vlines, vcodes
      FROM HULINE l
      JOIN ORDERLINE ol ON ol.ORDERLINEID = l.ORDERLINEID
      JOIN ORDERHEADER o ON o.ORDERID = ol.ORDERID
     WHERE l.HUID = ihuid;
    IF vcodes = 0 THEN
        RAISE EXCEPTION 'No postal codes found in courier locations for DU.';
    ELSIF vcodes > 1 THEN
        RAISE EXCEPTION 'Multiple postal codes found in courier locations for DU.';
    END IF;

    SELECT c.COURIERID, c.COURIERNAME, cl.COURIERREGIONID
      INTO vnewcourierid, vnewcouriername, vdestregion
      FROM COURIERLOCATIONS cl
      JOIN COURIERS c ON c.COURIERID = cl.COURIERID
     WHERE trim(cl.POSTALCODE) = vpostalcode AND c.COURIERNAME IN ('OTD', 'KSN')
     ORDER BY cl.COURIERLOCATIONID
     LIMIT 1;
    SELECT count(DISTINCT cl.COURIERID)
      INTO vcouriercount
      FROM COURIERLOCATIONS cl
     WHERE trim(cl.POSTALCODE) = vpostalcode;
    IF coalesce(vcouriercount, 0) = 0 THEN
        RAISE EXCEPTION 'Postal code not found in courier locations for OTD/KSN.';
    ELSIF vcouriercount > 1 THEN
        RAISE EXCEPTION 'Postal code exists in multiple courier locations.';
    END IF;

    IF (vnewcouriername = 'OTD' AND vcreatedate > current_date + time '12:00')
       OR (vnewcouriername = 'KSN' AND vpriority IS DISTINCT FROM 2) THEN
        UPDATE HUHEADER SET SERVICELEVELID = vorderservicelevel WHERE HUID = ihuid;
        RETURN;
    END IF;

    SELECT s.SERVICELEVELID
      INTO vservicelevel
      FROM COURIER_REGION_SERVICELEVELS s
      JOIN COURIERREGIONS r ON r.COURIERREGIONID = s.REGIONID
     WHERE r.COURIERID = vnewcourierid AND upper(trim(r.REGIONNAME)) = vfromregion
       AND s.TOREGIONID = vdestregion AND s.SERVICELEVELID IS NOT NULL
       AND vweight BETWEEN s.MINWEIGHT AND s.MAXWEIGHT
       AND vcube <= s.CUBE
     ORDER BY s.SERVICELEVELID
     LIMIT 1;
    IF vservicelevel IS NULL THEN
        UPDATE HUHEADER SET SERVICELEVELID = vorderservicelevel WHERE HUID = ihuid;
        RETURN;
    END IF;

    UPDATE HUHEADER SET SERVICELEVELID = vservicelevel WHERE HUID = ihuid;
    UPDATE ORDERHEADER SET COURIERID = vnewcourierid, SERVICELEVELID = vservicelevel WHERE ORDERID = vorderid;
END
$$;
